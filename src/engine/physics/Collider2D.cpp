/*
 * Answers a collider's questions from the physics system's records, with null or 0 when the engine
 * has no such system.
 */
#include "engine/physics/Collider2D.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

void Collider2D::awake() { PhysicsSystem::of(engine()); }

Rigidbody2D* Collider2D::attachedRigidbody() const {
  const PhysicsSystem* s = PhysicsSystem::find(engine());
  return s ? s->attachedBodyOf(*this) : nullptr;
}

int Collider2D::shapeCount() const {
  const PhysicsSystem* s = PhysicsSystem::find(engine());
  return s ? s->shapeCountOf(*this) : 0;
}

}  // namespace engine
