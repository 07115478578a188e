#pragma once
#include <cstdint>
#include <vector>

#include "engine/physics/world/ContactPairs.h"

class b2Contact;
class b2Fixture;

namespace engine::physics {

// The fast-trigger sweep. Box2D's continuous collision skips sensors, so a
// small trigger can cross a thin part within one step. After each step every
// pair with a trigger in it that touched neither before nor after the step,
// one of which the step moved, and whose bounds over the step meet, is swept
// with a time-of-impact test.
//
// It leans on Box2D 2.4's broad phase: the candidates are Box2D's own
// contacts after the step, and Box2D keeps one for every pair of fixtures
// whose broad-phase bounds meet (between bodies that may collide at all: one
// dynamic, not joined), having moved each fixture's bounds to cover where the
// step began and where it ended. No query of the broad phase is made. A Box2D
// that drops that guarantee (or fattens bounds less) needs a query here.
class TriggerSweep {
 public:
  TriggerSweep();

  // Before the walk of the contacts after a step.
  void clear();
  // A contact not touching after the step: kept as a candidate when a trigger
  // is in it and the step moved one side (the cheap tests of sweepPair follow
  // in run).
  void consider(b2Contact* contact);
  // Sweeps the candidates not already among `now`, `begun` or `touching`
  // (all sorted). Pairs still overlapping at the end land in touchingNow(),
  // pairs that met and parted within the step in begunOnly().
  void run(const std::vector<PairKey>& now, const std::vector<PairKey>& begun, const std::vector<Touch>& touching);
  const std::vector<PairKey>& touchingNow() const { return sweptNow_; }
  const std::vector<PairKey>& begunOnly() const { return sweptBegun_; }

 private:
  struct Candidate {
    b2Fixture* a;
    uint64_t sa;
    b2Fixture* b;
    uint64_t sb;
  };
  void sweepPair(const Candidate& c, const std::vector<PairKey>& now, const std::vector<PairKey>& begun,
                 const std::vector<Touch>& touching);

  std::vector<Candidate> candidates_;
  std::vector<PairKey> sweptNow_, sweptBegun_;
};

}  // namespace engine::physics
