#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/Fields.h"

class b2Body;

namespace engine {

// The largest length a collider's size, offset or points and a hinge's
// anchors may have, in world units (the field is about 20 across): Box2D is
// made for bodies of centimetres to a few hundred metres and asserts on
// shapes far beyond. A scene field outside it is refused at load.
constexpr double kMaxPhysicsExtent = 1000;

// A 2D rigid body simulated by the physics system. Colliders on its object and
// on descendants without a nearer body belong to it. The mass is a number of its
// own (1 by default), not derived from collider area; the rotational inertia of
// the colliders' shapes is scaled to it, so a force off the centre turns the body.
class Rigidbody2D : public Component {
  QUIVER_COMPONENT(Rigidbody2D)

 public:
  // The object's body, added if it has none.
  static Rigidbody2D* ensureOn(SceneObject& object);

  float gravityScale = 1;
  float mass = 1;
  bool fixedRotation = false;
  // Continuous collision against other dynamic bodies while fast (a Box2D
  // bullet). Off, the body still never passes through static and kinematic
  // parts, but a fast one may pass through a thin dynamic body: for parts that
  // meet only their own kind (a ragdoll's), where the check costs most.
  bool continuousCollision = true;

  Vec2 velocity() const;
  void setVelocity(Vec2 velocity);
  // Degrees per second, counter-clockwise.
  float angularVelocity() const;
  void setAngularVelocity(float degreesPerSecond);
  void setGravityScale(float scale) { gravityScale = scale; }
  bool isKinematic() const { return kinematic_; }
  void setKinematic(bool kinematic) { kinematic_ = kinematic; }
  void setMass(float m);

  // Forces act during the next fixed step (and wait while the time scale is 0).
  void addForce(Vec2 force);
  void addForceAtPosition(Vec2 force, Vec2 worldPoint);

  // In the 2D world now (enabled on an active object, not under a free fall).
  bool inWorld() const;
  bool isAwake() const;
  void wakeUp();

  // Brings in a physics system when the engine has none.
  void awake() override;

  static void describe(TypeBuilder<Rigidbody2D>& t);

  // What the physics system reads and keeps here (the Box2D body itself is
  // its own, looked up through it).
  struct PendingForce {
    Vec2 force;
    Vec2 point;  // world xy, when atPoint
    bool atPoint;
  };
  // Forces added since the last fixed step; the step applies and clears them.
  const std::vector<PendingForce>& pendingForces() const { return forces_; }
  void clearPendingForces() { forces_.clear(); }
  // The body leaves the world: its velocity is kept for its return.
  void keepVelocity(Vec2 velocity, float degreesPerSecond) {
    velocity_ = velocity;
    angularVelocity_ = degreesPerSecond;
  }

 private:
  b2Body* body() const;  // null while out of the world

  bool kinematic_ = false;
  Vec2 velocity_{0, 0};        // kept while the body is out of the world
  float angularVelocity_ = 0;  // degrees per second, likewise
  std::vector<PendingForce> forces_;
};

}  // namespace engine
