#include "QuietFrames.h"

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Routine.h"
#include "engine/core/System.h"

namespace bench {

// Counts every change of structure the engine tells its systems of.
struct QuietFrames::Probe : engine::System {
  uint64_t changes = 0;
  void hierarchyChanged(engine::Engine&, engine::SceneObject&) override { ++changes; }
  void objectDestroyed(engine::Engine&, engine::SceneObject&) override { ++changes; }
  void componentChanged(engine::Engine&, engine::Component&) override { ++changes; }
};

QuietFrames::QuietFrames(engine::Engine& engine)
    : engine_(engine), probe_(&engine.addSystem(std::make_unique<Probe>())), last_(marks()) {}

QuietFrames::Marks QuietFrames::marks() const {
  return {probe_->changes, engine_.objectsInMemory(), engine::Routine::liveFrames(), engine_.pendingInvokeCount()};
}

bool QuietFrames::frameEnded() {
  const Marks now = marks();
  // A delayed call asked for or run changes the count of those waiting; a
  // timed sequence begun adds a live routine frame.
  const bool changed = now.changes != last_.changes || now.objects != last_.objects ||
                       now.routines > last_.routines || now.invokes != last_.invokes;
  const bool quiet = !changed && !lastChanged_;
  lastChanged_ = changed;
  last_ = now;
  return quiet;
}

}  // namespace bench
