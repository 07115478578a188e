#pragma once
// A heavy match for frame-cost measurements, made of the game's own templates
// and operations on the game scene: enemy archers shooting on their own timers,
// ragdolls of archers that died, volley arrows kept in flight (each one that
// comes down is sent up again with the volley's launch speed) and a number of
// arrows stuck in the ground. Everything is seeded: two loads with the same
// numbers run the same frames.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/data/Fields.h"

namespace engine {
class Engine;
class SceneObject;
class PhysicsSystem;
}  // namespace engine

namespace bench {

class QuietFrames;

struct HeavyLoadSize {
  int shootingArchers = 5;
  int ragdolls = 4;
  int volleyArrows = 80;
  int stuckArrows = 0;
  // Stuck arrows as the game leaves them (false): an enemy arrow stuck in the
  // ground through the game's own handler, its body gone and its tip's
  // collider switched off. True keeps each one's tip in the world as a static
  // trigger: a heavier load than the game ever makes, for the cost of many
  // static colliders.
  bool stuckCollidersLive = false;
};

// What one frame did, as far as the frame-cost figures care.
struct FrameSample {
  uint64_t nanoseconds = 0;         // the whole frame
  uint64_t physicsNanoseconds = 0;  // the physics phase
  uint64_t worldStepNanoseconds = 0;  // inside b2World::Step
  uint64_t allocations = 0;         // the whole frame
  uint64_t physicsAllocations = 0;  // the physics phase
  size_t objectsMade = 0;           // objects in memory that the frame added
  // Quiet by the rule of QuietFrames.h (nothing made, destroyed, switched,
  // moved, begun or asked for later in this frame or the one before).
  bool quiet = false;
};

class HeavyLoad {
 public:
  explicit HeavyLoad(HeavyLoadSize size, uint32_t seed = 1);
  ~HeavyLoad();
  HeavyLoad(const HeavyLoad&) = delete;
  HeavyLoad& operator=(const HeavyLoad&) = delete;

  // Empty when the load was built; else what went wrong.
  const std::string& error() const { return error_; }
  // One frame of 1/60 s, measured.
  FrameSample frame();
  engine::Engine& engine() { return *engine_; }
  size_t objectCount() const;
  int volleyArrowsInFlight() const;

 private:
  struct Probe;
  void build(HeavyLoadSize size);
  void stickArrows(HeavyLoadSize size);
  void keepVolleyInFlight();
  void launch(engine::SceneObject& arrow, float x, float y);
  float nextX();

  std::unique_ptr<engine::Engine> engine_;
  Probe* before_ = nullptr;
  Probe* after_ = nullptr;
  engine::PhysicsSystem* physics_ = nullptr;
  std::unique_ptr<QuietFrames> quiet_;
  std::vector<engine::Handle<engine::SceneObject>> volley_;
  engine::TemplateRef volleyTemplate_;
  std::string error_;
  uint32_t lcg_ = 1;
};

}  // namespace bench
