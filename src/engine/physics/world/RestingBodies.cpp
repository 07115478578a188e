#include "engine/physics/world/RestingBodies.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/world/BodyRecords.h"

namespace engine::physics {

namespace {

// An awake body that keeps `body` awake through a solid contact or a joint.
bool wokenBy(b2Body* other) {
  if (!other->IsAwake() || other->GetType() == b2_staticBody) return false;
  const BodyRec* rec = recOf(other);
  return !(rec && rec->restMark);
}

bool heldAwake(b2Body* body) {
  for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) {
    const b2Contact* c = e->contact;
    if (!c->IsTouching() || !c->IsEnabled() || c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor())
      continue;
    if (wokenBy(e->other)) return true;
  }
  for (b2JointEdge* e = body->GetJointList(); e; e = e->next)
    if (wokenBy(e->other)) return true;
  return false;
}

}  // namespace

void RestingBodies::run(float dt, const BodyRecords& records) {
  resting_.clear();
  for (BodyRec* rec : records.bodyList) {
    b2Body* b = rec->body;
    rec->restMark = false;
    if (!b || b->GetType() != b2_dynamicBody) continue;
    if (!b->IsAwake()) {
      rec->restAsleep = true;
      continue;
    }
    // Woken since the last step (a hit, a push, a new contact): a fresh half
    // second before it may sleep again, so that what woke it takes effect.
    const bool woken = rec->restAsleep;
    rec->restAsleep = false;
    const b2Vec2 d = b->GetPosition() - rec->restPos;
    const bool out =
        d.LengthSquared() > kRestDistance * kRestDistance || std::fabs(b->GetAngle() - rec->restAngle) > kRestAngle;
    if (out || woken) {
      rec->restPos = b->GetPosition();
      rec->restAngle = b->GetAngle();
      rec->restTime = 0;
      continue;
    }
    rec->restTime += dt;
    if (rec->restTime < kRestTime) continue;
    rec->restMark = true;
    resting_.push_back(rec);
  }
  if (resting_.empty()) return;
  // Drop those an awake, moving neighbour holds awake, until none is left.
  for (bool dropped = true; dropped;) {
    dropped = false;
    for (BodyRec* rec : resting_)
      if (rec->restMark && heldAwake(rec->body)) {
        rec->restMark = false;
        dropped = true;
      }
  }
  for (BodyRec* rec : resting_)
    if (rec->restMark) {
      rec->body->SetAwake(false);
      rec->restAsleep = true;
    }
}

}  // namespace engine::physics
