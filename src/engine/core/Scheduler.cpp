#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace engine {
namespace {
// Waits are compared with a little slack so that, say, six frames of 1/60 s
// end a 0.1 s wait although their float sum falls a hair short.
constexpr double kTimeSlack = 1e-6;
}  // namespace

void Scheduler::invoke(Component& owner, std::string name, double due, uint64_t readyFrame, std::function<void()> fn) {
  PendingInvoke p;
  p.owner = &owner;
  p.name = std::move(name);
  p.due = due;
  p.seq = nextSeq_++;
  p.readyFrame = readyFrame;
  p.fn = std::move(fn);
  invokes_.push_back(std::move(p));
}

void Scheduler::destroyLater(SceneObject& object, double due, uint64_t readyFrame) {
  PendingInvoke p;
  p.target = &object;
  p.name = "destroy";
  p.due = due;
  p.seq = nextSeq_++;
  p.readyFrame = readyFrame;
  invokes_.push_back(std::move(p));
}

void Scheduler::cancelInvoke(const Component& owner, std::string_view name) {
  const HandleId id = owner.handleId();
  std::erase_if(invokes_, [&](const PendingInvoke& p) { return p.owner.id() == id && id && p.name == name; });
}

void Scheduler::cancelInvoke(const Component& owner) {
  const HandleId id = owner.handleId();
  std::erase_if(invokes_, [&](const PendingInvoke& p) { return p.owner.id() == id && id; });
}

bool Scheduler::isInvoking(const Component& owner, std::string_view name) const {
  const HandleId id = owner.handleId();
  for (auto& p : invokes_)
    if (id && p.owner.id() == id && p.name == name) return true;
  return false;
}

void Scheduler::runInvokes(double time, uint64_t frame) {
  const double now = time + kTimeSlack;
  auto& due = dueScratch_;
  due.clear();
  for (auto& p : invokes_)
    if (p.due <= now && p.readyFrame <= frame) due.emplace_back(p.due, p.seq);
  std::sort(due.begin(), due.end());
  for (auto& [_, seq] : due) {
    auto it =
        std::find_if(invokes_.begin(), invokes_.end(), [seq = seq](const PendingInvoke& p) { return p.seq == seq; });
    if (it == invokes_.end()) continue;  // cancelled by an earlier call
    PendingInvoke call = std::move(*it);
    invokes_.erase(it);
    if (call.target.id()) {
      if (SceneObject* o = call.target.get()) engine_.destroy(o);
      continue;
    }
    Component* c = call.owner.get();
    if (!c || c->removed() || c->object().isDestroyed()) continue;
    call.fn();
  }
}

bool Scheduler::resume(RunningRoutine& r) {
  // While it runs the record is out of routines_; a deactivation or removal the
  // coroutine itself causes must still reach it.
  resuming_.push_back(&r);
  r.routine.handle().resume();
  resuming_.pop_back();
  return r.routine.done();
}

void Scheduler::startRoutine(Component& owner, Routine routine) {
  routines_.push_back({Handle<Component>(&owner), &owner.object(), std::move(routine), nextSeq_++});
  // Run at once up to the first wait. The record may move while it runs (a
  // nested start appends), so work on a local and put it back by sequence number.
  RunningRoutine running = std::move(routines_.back());
  const uint64_t seq = running.seq;
  const bool finished = resume(running);
  auto it = std::find_if(routines_.begin(), routines_.end(), [&](const RunningRoutine& r) { return r.seq == seq; });
  if (finished) running.object = nullptr;
  if (it != routines_.end()) *it = std::move(running);
}

void Scheduler::runRoutines(double time, double unscaledTime, uint64_t frame) {
  const size_t count = routines_.size();
  for (size_t i = 0; i < count && i < routines_.size(); ++i) {
    RunningRoutine& r = routines_[i];
    if (!r.object || r.routine.done()) continue;
    Component* owner = r.owner.get();
    if (!owner || owner->removed()) {
      r.object = nullptr;
      continue;
    }
    auto& p = r.routine.handle().promise();
    const double now = (p.waitsUnscaled ? unscaledTime : time) + kTimeSlack;
    if (p.readyFrame > frame || p.resumeAt > now) continue;
    // Resuming may start more routines (appended, so indices stay valid) but
    // must not move this record while its coroutine runs: take it out first.
    RunningRoutine running = std::move(routines_[i]);
    const bool finished = resume(running);
    if (finished) running.object = nullptr;
    routines_[i] = std::move(running);
  }
  std::erase_if(routines_, [](const RunningRoutine& r) { return !r.object || r.routine.done(); });
}

void Scheduler::stopRoutines(const Component& owner) {
  const HandleId id = owner.handleId();
  for (auto& r : routines_)
    if (id && r.owner.id() == id) r.object = nullptr;
  for (RunningRoutine* r : resuming_)
    if (id && r->owner.id() == id) r->object = nullptr;
}

void Scheduler::endRoutinesOf(const SceneObject& o) {
  for (auto& r : routines_)
    if (r.object == &o) r.object = nullptr;
  for (RunningRoutine* r : resuming_)
    if (r->object == &o) r->object = nullptr;
}

void Scheduler::dropGone() {
  std::erase_if(invokes_, [](const PendingInvoke& p) {
    if (p.target.id()) {
      SceneObject* t = p.target.get();
      return !t || t->isDestroyed();
    }
    Component* c = p.owner.get();
    return !c || c->removed() || c->object().isDestroyed();
  });
  std::erase_if(routines_, [](const RunningRoutine& r) { return !r.object || r.object->isDestroyed(); });
}

void Scheduler::clear() {
  invokes_.clear();
  routines_.clear();
}

}  // namespace engine
