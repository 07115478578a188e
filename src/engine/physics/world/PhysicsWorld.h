#pragma once
#include <box2d/b2_world.h>

#include <cstdint>

#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/world/BodyRecords.h"
#include "engine/physics/world/ContactEvents.h"
#include "engine/physics/world/ContactFilter.h"
#include "engine/physics/world/FreeFallStep.h"
#include "engine/physics/world/PosePush.h"
#include "engine/physics/world/RestingBodies.h"
#include "engine/physics/world/WriteBack.h"

namespace engine {

// What ties the pieces together: the Box2D world, the records, and one step
// in its order (pose push, b2World::Step, write-back, free fall, contact
// events). Each piece keeps its own working storage.
struct PhysicsSystem::World {
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  void step(float dt, Vec3 freeFallGravity, uint64_t& worldStepNanoseconds);

  b2World world{b2Vec2(kDefaultGravity.x, kDefaultGravity.y)};
  b2Body* ground = nullptr;  // holds hinge joints without a connected body
  bool fullySynced = false;
  physics::ContactEvents events;
  physics::ContactFilter filter;
  physics::BodyRecords records{world, events};
  physics::PosePush push;
  physics::RestingBodies resting;
  physics::WriteBack writeBack;
  physics::FreeFallStep fall;
};

}  // namespace engine
