/*
 * Drives a Box2D world from the engine's frame phases. Frame time gathers in an accumulator and is
 * spent in fixed steps; a step pushes poses in, runs Box2D, writes poses back, moves the free
 * falls and then delivers contact events. The engine's change callbacks keep the records that link
 * components to their Box2D objects up to date. The component queries look into those records and
 * answer null, 0 or false when there is no entry.
 */
#include "engine/physics/PhysicsSystem.h"

#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/FreeFallBody.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/world/PhysicsWorld.h"

namespace engine {

namespace {
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
}  // namespace

// --- the world -------------------------------------------------------------------------------

PhysicsSystem::World::World() {
  // Box2D stores these as raw pointers, so the objects must outlive their use by the world.
  world.SetContactListener(&events);
  world.SetContactFilter(&filter);
  world.SetDestructionListener(&records);
  b2BodyDef def;
  // A default b2BodyDef gives a static body at the origin; the push stage receives it at each
  // step.
  ground = world.CreateBody(&def);
}

PhysicsSystem::World::~World() {
  // This body runs before the members are destroyed, so the world holds no pointers to them while
  // they go.
  world.SetContactListener(nullptr);
  world.SetContactFilter(nullptr);
  world.SetDestructionListener(nullptr);
}

void PhysicsSystem::World::step(float dt, Vec3 freeFallGravity, uint64_t& worldStepNanoseconds) {
  records.pruneDead();
  push.run(dt, world, ground, records);
  // Start poses are noted after the push, so a pose set from outside does not count as movement
  // made by the step.
  for (physics::BodyRec* rec : records.bodyList)
    if (rec->body) {
      rec->startXf = rec->body->GetTransform();
      rec->startAngle = rec->body->GetAngle();
    }
  events.stepBegins();
  const auto t0 = std::chrono::steady_clock::now();
  world.Step(dt, kVelocityIterations, kPositionIterations);
  worldStepNanoseconds += static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
  // The comparison is exact: the smallest change of position or angle counts as movement.
  for (physics::BodyRec* rec : records.bodyList)
    rec->movedInStep =
        rec->body && (rec->startXf.p != rec->body->GetPosition() || rec->startAngle != rec->body->GetAngle());
  resting.run(dt, records);
  writeBack.run(records);
  fall.run(records.freeFalls, dt, freeFallGravity);
  events.collect(world, records);
  // Delivery comes after the write-back and the free falls, so handlers find objects where this
  // step left them.
  events.deliver(records);
  events.deliverPendingExits();
}

// --- the system ------------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem() : world_(std::make_unique<World>()) {}

PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem* PhysicsSystem::find(const Engine& engine) { return engine.system<PhysicsSystem>(); }

PhysicsSystem& PhysicsSystem::of(Engine& engine) {
  if (PhysicsSystem* s = find(engine)) return *s;
  return engine.addSystem(std::make_unique<PhysicsSystem>());
}

Vec2 PhysicsSystem::gravity() const {
  const b2Vec2 g = world_->world.GetGravity();
  return {g.x, g.y};
}

void PhysicsSystem::setGravity(Vec2 gravity) {
  world_->world.SetGravity({gravity.x, gravity.y});
  // Box2D does not apply gravity to sleeping bodies, so a resting one would ignore the new value
  // until something woke it.
  for (b2Body* b = world_->world.GetBodyList(); b; b = b->GetNext()) b->SetAwake(true);
}

void PhysicsSystem::setFixedStep(float seconds) {
  // The negated comparison refuses NaN as well as zero and negatives; isfinite refuses infinity.
  if (!(seconds > 0) || !std::isfinite(seconds)) {
    Log::warning("physics: fixed step must be a positive number of seconds; keeping " + std::to_string(fixedStep_));
    return;
  }
  fixedStep_ = seconds;
}

bool PhysicsSystem::participates(const Component& c) const {
  if (auto* rb = componentCast<Rigidbody2D>(&c)) return world_->records.bodyOf.count(rb) > 0;
  if (auto* col = componentCast<Collider2D>(&c)) return world_->records.colliderOf.count(col) > 0;
  if (auto* h = componentCast<HingeJoint2D>(&c)) return world_->records.jointOf.count(h) > 0;
  if (auto* f = componentCast<FreeFallBody>(&c)) return world_->records.freeFallOf.count(f) > 0;
  return false;
}

Rigidbody2D* PhysicsSystem::attachedBodyOf(const Collider2D& collider) const {
  auto it = world_->records.colliderOf.find(&collider);
  // A record without an owner belongs to a static collider.
  if (it == world_->records.colliderOf.end() || !it->second->owner) return nullptr;
  return it->second->owner->handle.get();
}

int PhysicsSystem::shapeCountOf(const Collider2D& collider) const {
  auto it = world_->records.colliderOf.find(&collider);
  return it == world_->records.colliderOf.end() ? 0 : static_cast<int>(it->second->fixtures.size());
}

b2Body* PhysicsSystem::box2dBodyOf(const Rigidbody2D& body) const {
  auto it = world_->records.bodyOf.find(&body);
  return it == world_->records.bodyOf.end() ? nullptr : it->second->body;
}

bool PhysicsSystem::jointBuilt(const HingeJoint2D& joint) const {
  auto it = world_->records.jointOf.find(&joint);
  // A joint's record can exist without a Box2D joint, so participates() may be true while this is
  // false.
  return it != world_->records.jointOf.end() && it->second->joint;
}

float PhysicsSystem::jointAngle(const HingeJoint2D& joint) const {
  auto it = world_->records.jointOf.find(&joint);
  if (it == world_->records.jointOf.end() || !it->second->joint) return 0;
  // Box2D measures in radians.
  return it->second->joint->GetJointAngle() * kRad2Deg;
}

void PhysicsSystem::physics(Engine& engine) {
  if (!world_->fullySynced) {
    // Objects made before the system was added are taken in now.
    world_->fullySynced = true;
    // Loops over a copy, so a change to the engine's root list during a resync cannot invalidate
    // the iteration.
    for (SceneObject* r : std::vector<SceneObject*>(engine.roots()))
      if (!r->isDestroyed()) world_->records.resync(*r);
  }
  // Outside the step loop, so waiting exits go out even in a frame that runs no step.
  world_->events.deliverPendingExits();
  accumulator_ += engine.time().deltaTime;
  // A little slack, so that frames of exactly one step never fall a hair short.
  constexpr double kSlack = 1e-6;
  int steps = 0;
  while (accumulator_ + kSlack >= fixedStep_ && steps < maxSteps_) {
    accumulator_ -= fixedStep_;
    ++steps;
    ++stepCount_;
    world_->step(fixedStep_, freeFallGravity_, worldStepNanoseconds_);
  }
  // Reached with time still due after the step limit: whole steps are dropped and the fraction is
  // kept. With the defaults, a first frame of 0.155 s runs 8 steps, leaves about 0.0217 s and
  // keeps 0.005 s.
  if (accumulator_ + kSlack >= fixedStep_) accumulator_ = std::fmod(accumulator_, static_cast<double>(fixedStep_));
  // The slack can start a step up to a microsecond early, which leaves a tiny negative remainder.
  if (accumulator_ < 0) accumulator_ = 0;
}

void PhysicsSystem::animate(Engine&) { world_->events.deliverPendingExits(); }

void PhysicsSystem::hierarchyChanged(Engine&, SceneObject& object) { world_->records.resync(object); }

void PhysicsSystem::objectDestroyed(Engine&, SceneObject& object) { world_->records.resync(object); }

void PhysicsSystem::componentChanged(Engine&, Component& component) {
  if (auto* rb = componentCast<Rigidbody2D>(&component)) {
    world_->records.syncBody(*rb);
    // Gaining or losing a body can change which body the colliders on and below this object belong
    // to.
    world_->records.resync(rb->object());
  } else if (auto* c = componentCast<Collider2D>(&component)) {
    world_->records.syncCollider(*c);
  } else if (auto* h = componentCast<HingeJoint2D>(&component)) {
    world_->records.syncJoint(*h);
  } else if (auto* f = componentCast<FreeFallBody>(&component)) {
    world_->records.syncFreeFall(*f);
    // The fall takes the object's whole subtree out of the 2D world or lets it back in.
    world_->records.resync(f->object());
  }
}

}  // namespace engine
