#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace engine {

class Component;
class Engine;
class SceneObject;

// Timed work: delayed calls (a component's, or a destruction the scene owns)
// and timed sequences (coroutines), each run when due by the engine's frame.
class Scheduler {
 public:
  // Delayed destructions go through `engine`, which owns the objects.
  explicit Scheduler(Engine& engine) : engine_(engine) {}
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // A call of `owner` due at game time `due`, not run before `readyFrame`.
  void invoke(Component& owner, std::string name, double due, uint64_t readyFrame, std::function<void()> fn);
  // The destruction of `object` at `due`, owned by the scene.
  void destroyLater(SceneObject& object, double due, uint64_t readyFrame);
  void cancelInvoke(const Component& owner, std::string_view name);
  void cancelInvoke(const Component& owner);
  bool isInvoking(const Component& owner, std::string_view name) const;

  // Runs `routine` of `owner` (on an active object) up to its first wait.
  void startRoutine(Component& owner, Routine routine);
  void stopRoutines(const Component& owner);
  // Ends the sequences whose object is `object` (switched off or destroyed).
  void endRoutinesOf(const SceneObject& object);

  // Runs the delayed calls due by game time `time` in `frame`, by due time, then
  // order of asking; a call whose owner was removed or destroyed is dropped.
  void runInvokes(double time, uint64_t frame);
  // Resumes the sequences whose wait is over, in start order.
  void runRoutines(double time, double unscaledTime, uint64_t frame);
  // Drops the work of destroyed objects and removed components (before their
  // memory goes, at the end of a frame).
  void dropGone();
  void clear();

  size_t pendingInvokeCount() const { return invokes_.size(); }
  size_t runningRoutineCount() const { return routines_.size(); }

 private:
  struct PendingInvoke {
    Handle<Component> owner;     // empty for scene-owned destructions
    Handle<SceneObject> target;  // delayed destruction target
    std::string name;
    double due = 0;
    uint64_t seq = 0;
    uint64_t readyFrame = 0;  // the first frame in which it may run
    std::function<void()> fn;
  };
  struct RunningRoutine {
    Handle<Component> owner;
    SceneObject* object = nullptr;
    Routine routine;
    uint64_t seq = 0;
  };
  bool resume(RunningRoutine& r);

  Engine& engine_;
  std::vector<PendingInvoke> invokes_;
  std::vector<RunningRoutine> routines_;
  std::vector<RunningRoutine*> resuming_;  // records taken out while their coroutine runs
  std::vector<std::pair<double, uint64_t>> dueScratch_;
  uint64_t nextSeq_ = 1;
};

}  // namespace engine
