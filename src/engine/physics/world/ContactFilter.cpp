/*
 * Marks the fixtures of colliders that refuse kinematic contacts and tests pairs for that mark;
 * one marked side is enough.
 */
#include "engine/physics/world/ContactFilter.h"

#include <box2d/box2d.h>

namespace engine::physics {

b2Filter filterFor(bool kinematicContacts) {
  b2Filter f;
  // Box2D's default category is 0x0001, so a marked fixture carries 0x0003.
  if (!kinematicContacts) f.categoryBits |= kNoKinematicContacts;
  return f;
}

bool ContactFilter::pairs(b2Fixture* a, b2Fixture* b) {
  if (a->IsSensor() || b->IsSensor()) return true;
  if (!((a->GetFilterData().categoryBits | b->GetFilterData().categoryBits) & kNoKinematicContacts)) return true;
  const b2BodyType ta = a->GetBody()->GetType(), tb = b->GetBody()->GetType();
  const bool mixed = (ta == b2_kinematicBody && tb == b2_dynamicBody) || (ta == b2_dynamicBody && tb == b2_kinematicBody);
  return !mixed;
}

}  // namespace engine::physics
