/*
 * Counts coroutine frames by the lifetime of their promises, and records in the promise when a
 * suspended wait may end.
 */
#include "engine/core/Routine.h"

#include "engine/core/Engine.h"

namespace engine {
namespace {
int gLiveFrames = 0;
}

Routine::promise_type::promise_type() { ++gLiveFrames; }
Routine::promise_type::~promise_type() { --gLiveFrames; }
int Routine::liveFrames() { return gLiveFrames; }

void WaitAwaiter::await_suspend(Routine::Handle h) const {
  auto& p = h.promise();
  const Engine& e = Engine::current();
  const Time& t = e.time();
  p.waitsUnscaled = unscaled;
  // Added in double, so short waits keep their precision late in a run.
  p.resumeAt = (unscaled ? t.unscaledTime : t.time) + static_cast<double>(seconds);
  p.readyFrame = e.earliestFrame();
}

}  // namespace engine
