#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/System.h"

class b2Body;

namespace engine {

class Engine;
class Component;
class Collider2D;
class Rigidbody2D;
class HingeJoint2D;

// The 2D physics world (Box2D) and the free fall outside it.
//
// Each frame's physics phase runs the fixed steps due on game time (1/60 s each
// by default, at most 8 a frame: time beyond that is dropped; none at time
// scale 0). A step pushes poses changed since the last step to their bodies,
// steps the world, moves free-falling objects, writes simulated poses back
// (parents before children), then delivers that step's contact events.
// docs/engine/physics.md has the rules.
class PhysicsSystem : public System {
 public:
  static constexpr float kDefaultFixedStep = 1.0f / 60.0f;
  static constexpr int kDefaultMaxStepsPerFrame = 8;
  static constexpr Vec2 kDefaultGravity{0, -18};
  static constexpr Vec3 kDefaultFreeFallGravity{0, -18, 0};

  PhysicsSystem();
  ~PhysicsSystem() override;

  // The engine's physics system, or null.
  static PhysicsSystem* find(const Engine& engine);
  // The engine's physics system, added (after the existing systems) if it has none.
  static PhysicsSystem& of(Engine& engine);

  Vec2 gravity() const;
  void setGravity(Vec2 gravity);
  Vec3 freeFallGravity() const { return freeFallGravity_; }
  void setFreeFallGravity(Vec3 gravity) { freeFallGravity_ = gravity; }
  float fixedStep() const { return fixedStep_; }
  void setFixedStep(float seconds);
  int maxStepsPerFrame() const { return maxSteps_; }
  void setMaxStepsPerFrame(int steps) { maxSteps_ = steps < 1 ? 1 : steps; }
  // Fixed steps run since the system was made.
  uint64_t stepCount() const { return stepCount_; }
  // Wall time spent inside Box2D's world step since the system was made (for
  // frame-cost measurements).
  uint64_t worldStepNanoseconds() const { return worldStepNanoseconds_; }

  // What the components report about themselves.
  // The body, collider, joint or free fall takes part now.
  bool participates(const Component& component) const;
  Rigidbody2D* attachedBodyOf(const Collider2D& collider) const;
  int shapeCountOf(const Collider2D& collider) const;
  bool jointBuilt(const HingeJoint2D& joint) const;
  float jointAngle(const HingeJoint2D& joint) const;
  // The Box2D body the world keeps for `body` (null while out of the world),
  // for the physics components' own use: game code never sees Box2D.
  b2Body* box2dBodyOf(const Rigidbody2D& body) const;

  void physics(Engine& engine) override;
  void animate(Engine& engine) override;
  void hierarchyChanged(Engine& engine, SceneObject& object) override;
  void objectDestroyed(Engine& engine, SceneObject& object) override;
  void componentChanged(Engine& engine, Component& component) override;

 private:
  struct World;
  std::unique_ptr<World> world_;
  Vec3 freeFallGravity_ = kDefaultFreeFallGravity;
  float fixedStep_ = kDefaultFixedStep;
  int maxSteps_ = kDefaultMaxStepsPerFrame;
  double accumulator_ = 0;
  uint64_t stepCount_ = 0;
  uint64_t worldStepNanoseconds_ = 0;
};

}  // namespace engine
