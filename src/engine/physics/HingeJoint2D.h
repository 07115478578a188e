#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/Fields.h"

namespace engine {

class Rigidbody2D;
class PhysicsSystem;

// Pins the rigid body on this object to `connectedBody` (or, when that is
// unset, to a fixed point of the world) at `anchor`, so they turn about it.
// The joint is built from the current poses each time it is enabled, so parts
// that drifted apart while it was off do not snap together; it is removed when
// disabled. The two bodies it joins do not collide with each other.
class HingeJoint2D : public Component {
  QUIVER_COMPONENT(HingeJoint2D)

 public:
  Handle<Rigidbody2D> connectedBody;
  Vec2 anchor{0, 0};           // in this object's local xy
  Vec2 connectedAnchor{0, 0};  // in the connected object's local xy (world xy with no body)
  // Work out connectedAnchor from the current poses when the joint is built.
  bool autoConfigureConnectedAnchor = true;
  bool useLimits = false;
  float lowerAngle = 0;  // degrees, relative to the angle between the bodies when built
  float upperAngle = 0;

  // A Box2D joint exists for it now.
  bool jointBuilt() const;
  // The joint's current angle (degrees, from its angle when built); 0 when unbuilt.
  float jointAngle() const;

  void awake() override;

  static void describe(TypeBuilder<HingeJoint2D>& t);
};

}  // namespace engine
