/*
 * Makes sure a physics system exists to move the falling object, and registers the body's two
 * fields.
 */
#include "engine/physics/FreeFallBody.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

void FreeFallBody::awake() { PhysicsSystem::of(engine()); }

void FreeFallBody::describe(TypeBuilder<FreeFallBody>& t) {
  t.field("velocity", &FreeFallBody::velocity).field("useGravity", &FreeFallBody::useGravity);
}

}  // namespace engine
