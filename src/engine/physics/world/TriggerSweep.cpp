#include "engine/physics/world/TriggerSweep.h"

#include <box2d/b2_time_of_impact.h>
#include <box2d/box2d.h>

#include <algorithm>

#include "engine/physics/world/Records.h"

namespace engine::physics {

namespace {

// The body's motion over the step, from where the step began.
b2Sweep sweepOf(b2Body* body) {
  b2Sweep s;
  s.localCenter = body->GetLocalCenter();
  const BodyRec* rec = recOf(body);
  const b2Transform xf0 = rec ? rec->startXf : body->GetTransform();
  s.c0 = b2Mul(xf0, s.localCenter);
  s.c = body->GetWorldCenter();
  s.a0 = rec ? rec->startAngle : body->GetAngle();
  s.a = body->GetAngle();
  s.alpha0 = 0;
  return s;
}

bool jointed(b2Body* a, b2Body* b) {
  for (b2JointEdge* e = a->GetJointList(); e; e = e->next)
    if (e->other == b && !e->joint->GetCollideConnected()) return true;
  return false;
}

// A fixture's bounds over the whole step: where it began and where it ended.
b2AABB sweptBox(b2Fixture* f) {
  b2Body* body = f->GetBody();
  b2AABB box;
  f->GetShape()->ComputeAABB(&box, body->GetTransform(), 0);
  if (const BodyRec* rec = recOf(body); rec && rec->movedInStep) {
    b2AABB before;
    f->GetShape()->ComputeAABB(&before, rec->startXf, 0);
    box.Combine(before);
  }
  return box;
}

}  // namespace

TriggerSweep::TriggerSweep() {
  candidates_.reserve(256);
  sweptNow_.reserve(256);
  sweptBegun_.reserve(256);
}

void TriggerSweep::clear() { candidates_.clear(); }

void TriggerSweep::consider(b2Contact* c) {
  b2Fixture* fa = c->GetFixtureA();
  b2Fixture* fb = c->GetFixtureB();
  if (!fa->IsSensor() && !fb->IsSensor()) return;
  const BodyRec* ra = recOf(fa->GetBody());
  const BodyRec* rb = recOf(fb->GetBody());
  if (!(ra && ra->movedInStep) && !(rb && rb->movedInStep)) return;
  const uint64_t sa = fa->GetUserData().pointer;
  const uint64_t sb = fb->GetUserData().pointer;
  if (!sa || !sb || sa == sb) return;
  candidates_.push_back({fa, sa, fb, sb});
}

// One candidate pair, cheapest tests first: different bodies, one dynamic,
// bounds over the step that meet, not a pair already known, not joined; the
// time-of-impact test last.
void TriggerSweep::sweepPair(const Candidate& c, const std::vector<PairKey>& now, const std::vector<PairKey>& begun,
                             const std::vector<Touch>& touching) {
  b2Fixture* fa = c.a;
  b2Fixture* fb = c.b;
  b2Body* ba = fa->GetBody();
  b2Body* bb = fb->GetBody();
  if (ba == bb) return;
  if (ba->GetType() != b2_dynamicBody && bb->GetType() != b2_dynamicBody) return;
  if (!b2TestOverlap(sweptBox(fa), sweptBox(fb))) return;
  const PairKey key{std::min(c.sa, c.sb), std::max(c.sa, c.sb), true};
  if (contains(now, key) || contains(begun, key) || findTouch(touching, key)) return;
  if (jointed(ba, bb)) return;
  b2TOIInput in;
  in.proxyA.Set(fa->GetShape(), 0);
  in.proxyB.Set(fb->GetShape(), 0);
  in.sweepA = sweepOf(ba);
  in.sweepB = sweepOf(bb);
  in.tMax = 1;
  b2TOIOutput out;
  b2TimeOfImpact(&out, &in);
  if (out.state != b2TOIOutput::e_touching && out.state != b2TOIOutput::e_overlapped) return;
  // Overlapping at the end: Box2D makes the contact only in the next step,
  // so count it as touching now. Otherwise they met and parted within the step.
  if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, ba->GetTransform(), bb->GetTransform()))
    sweptNow_.push_back(key);
  else
    sweptBegun_.push_back(key);
}

void TriggerSweep::run(const std::vector<PairKey>& now, const std::vector<PairKey>& begun,
                       const std::vector<Touch>& touching) {
  sweptNow_.clear();
  sweptBegun_.clear();
  for (const Candidate& c : candidates_) sweepPair(c, now, begun, touching);
}

}  // namespace engine::physics
