#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/Fields.h"

namespace engine {

// Makes its object fall in 3D under the physics system's free-fall gravity,
// outside the 2D world: while it is enabled on an active object, the object's
// whole subtree (bodies and colliders) takes no part in 2D physics. It moves on
// the fixed steps; disabling or removing it puts the subtree back in the 2D
// world at its current pose.
class FreeFallBody : public Component {
  QUIVER_COMPONENT(FreeFallBody)

 public:
  Vec3 velocity{0, 0, 0};  // world units per second
  bool useGravity = true;

  void awake() override;

  static void describe(TypeBuilder<FreeFallBody>& t);
};

}  // namespace engine
