/*
 * Connects the hinge component to the physics system, which owns the Box2D joint. The component
 * holds settings, and its state queries look the joint up through the system on each call.
 */
#include "engine/physics/HingeJoint2D.h"

#include "engine/physics/Rigidbody2D.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {

// Called for its side effect: of() adds the system when the engine has none.
void HingeJoint2D::awake() { PhysicsSystem::of(engine()); }

bool HingeJoint2D::jointBuilt() const {
  const PhysicsSystem* s = PhysicsSystem::find(engine());
  return s && s->jointBuilt(*this);
}

float HingeJoint2D::jointAngle() const {
  const PhysicsSystem* s = PhysicsSystem::find(engine());
  // Without a system the angle reads 0, the same as for an unbuilt joint.
  return s ? s->jointAngle(*this) : 0;
}

void HingeJoint2D::describe(TypeBuilder<HingeJoint2D>& t) {
  t.field("connectedBody", &HingeJoint2D::connectedBody)
      .field("anchor", &HingeJoint2D::anchor)
      .range(-kMaxPhysicsExtent, kMaxPhysicsExtent)
      .field("connectedAnchor", &HingeJoint2D::connectedAnchor)
      .range(-kMaxPhysicsExtent, kMaxPhysicsExtent)
      .field("autoConfigureConnectedAnchor", &HingeJoint2D::autoConfigureConnectedAnchor)
      .field("useLimits", &HingeJoint2D::useLimits)
      .field("lowerAngle", &HingeJoint2D::lowerAngle)
      .field("upperAngle", &HingeJoint2D::upperAngle);
  // Passed without a setter, since the value comes from the physics system.
  t.property<bool>("jointBuilt", [](const HingeJoint2D& h) { return h.jointBuilt(); }, nullptr);
  t.property<float>("jointAngle", [](const HingeJoint2D& h) { return h.jointAngle(); }, nullptr);
}

}  // namespace engine
