#pragma once
#include <cstdint>
#include <vector>

#include "engine/physics/world/ContactPairs.h"

class b2Fixture;
class b2World;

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

  // Sweeps the candidates not already among `now`, `begun` or `touching`
  // (all sorted). Pairs still overlapping at the end land in touchingNow(),
  // pairs that met and parted within the step in begunOnly().
  void run(b2World& world, const std::vector<PairKey>& now, const std::vector<PairKey>& begun,
           const std::vector<Touch>& touching);
  const std::vector<PairKey>& touchingNow() const { return sweptNow_; }
  const std::vector<PairKey>& begunOnly() const { return sweptBegun_; }

 private:
  void sweepPair(b2Fixture* fa, uint64_t sa, b2Fixture* fb, uint64_t sb, const std::vector<PairKey>& now,
                 const std::vector<PairKey>& begun, const std::vector<Touch>& touching);

  std::vector<PairKey> sweptNow_, sweptBegun_;
};

}  // namespace engine::physics
