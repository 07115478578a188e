#include "engine/anim/AnimationSystem.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"

namespace engine {

void AnimationSystem::animate(Engine& engine) {
  const Time& time = engine.time();
  engine.forEachActive<Animator>([&](Animator& a) {
    // An earlier animator's active track may have switched this one off.
    if (!a.isLive()) return;
    if (!a.unscaledTime && time.stands()) return;  // held while game time stands
    a.advance(a.unscaledTime ? time.unscaledDeltaTime : time.deltaTime);
  });
}

}  // namespace engine
