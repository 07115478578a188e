/*
 * Plays a sound, schedules its own removal and drifts on each frame until then.
 */
#include "game/items/Paticcalldieall.h"

#include "engine/core/Engine.h"
#include "game/sound/SoundManager.h"

namespace game {

using engine::Vec3;

void Paticcalldieall::start() {
  if (SoundManager* sounds = SoundManager::Instance)
    if (engine::AudioSource* whoosh = sounds->killAll.get()) whoosh->Play();
  engine().destroy(&object(), 3);
}

void Paticcalldieall::update() {
  engine::Transform& t = object().transform();
  const float dt = engine().time().deltaTime;
  // Over the 3 s this comes to 18 units along -x and 54 along y.
  t.setLocalPosition(t.localPosition() + t.localRotation() * Vec3(-6 * dt, 18 * dt, 0));
}

}  // namespace game
