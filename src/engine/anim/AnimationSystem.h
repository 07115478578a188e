#pragma once
#include "engine/core/System.h"

namespace engine {

// Steps every live Animator once a frame, in the animate phase (after frame
// ticks, delayed calls and timed sequences), in scene order. An animator on game
// time stands still while the time scale is 0; one on unscaled time plays on.
class AnimationSystem : public System {
 public:
  void animate(Engine& engine) override;
};

}  // namespace engine
