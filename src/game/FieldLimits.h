#pragma once
#include "engine/core/Singleton.h"
#include "engine/data/Fields.h"

namespace game {

// The edges of the playing field: what goes below `bottom` or beyond the walls
// at `left` and `right` has left the game. One per game scene, on the field.
class FieldLimits : public engine::Component {
  QUIVER_COMPONENT(FieldLimits)
 public:
  static inline engine::Singleton<FieldLimits> instance;

  float left = -22;
  float right = 32;
  float bottom = -10;
  // The sorting layer of what falls out of the field through the ground: below
  // the ground's own, so it drops out of sight behind the ground's front.
  int fallLayer = -1;

  void awake() override { instance = this; }

  // True when `p` lies below the field or beyond one of its walls; false in a
  // scene without limits.
  static bool outside(engine::Vec3 p);
  // Draws `object` and everything under it behind the ground from now on, in
  // the order they were drawn among themselves; nothing in a scene without limits.
  static void fallBehindGround(engine::SceneObject& object);

  static void describe(engine::TypeBuilder<FieldLimits>& t);
};

}  // namespace game
