#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/System.h"
#include "engine/core/Time.h"

namespace engine {

// The pointer (touch or mouse) as the frame loop saw it this frame.
struct Pointer {
  Vec2 position{0, 0};  // pixels, origin bottom-left
  bool down = false;
  bool pressedThisFrame = false;
  bool releasedThisFrame = false;
};

// Loads a scene's objects into the engine by name; returns an error message or "".
using SceneLoader = std::function<std::string(Engine&, const std::string& sceneName)>;

// The runtime: owns every scene object, runs the frame loop, the lifecycle,
// delayed calls, timed sequences and scene switches, and hosts the systems.
class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this process (the last one constructed and still alive).
  static Engine& current();
  static bool exists();

  // --- frame loop -------------------------------------------------------
  // Runs one frame of `dt` real seconds, in the documented phase order.
  void runFrame(float dt);
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  void setTimeScale(float scale) { time_.timeScale = scale < 0 ? 0 : scale; }
  float timeScale() const { return time_.timeScale; }
  Random& random() { return random_; }
  // The first frame in which something timed that is asked for now may end: the
  // next frame when asked during one, the coming frame when asked between frames.
  uint64_t earliestFrame() const { return inFrame_ ? time_.frameCount + 1 : time_.frameCount; }

  // The pointer as game code sees it this frame. At the start of each frame's
  // input phase it is a copy of the raw pointer; a modal overlay (an ad card)
  // may then hide presses, moves and releases from it.
  Pointer& pointer() { return pointer_; }
  const Pointer& pointer() const { return pointer_; }
  // The pointer as the input source (window, input script, test) gave it; only
  // the frame loop's input side writes it. UI hit-testing reads this one.
  Pointer& rawPointer() { return rawPointer_; }
  const Pointer& rawPointer() const { return rawPointer_; }
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  void setScreenSize(int w, int h) { screenWidth_ = w, screenHeight_ = h; }

  // --- systems ----------------------------------------------------------
  template <class T>
  T& addSystem(std::unique_ptr<T> system) {
    T& ref = *system;
    systems_.push_back(std::move(system));
    return ref;
  }
  template <class T>
  T* system() const {
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }

  // --- objects ------------------------------------------------------------
  // Creates an object at the top level or under `parent`. Outside a build its
  // components get their creation call as they are added, if it is active.
  SceneObject* createObject(std::string name, SceneObject* parent = nullptr);
  // While a build is open, new objects get no lifecycle calls; closing the
  // outermost build gives every built object that is active its creation calls
  // (all of them before any start). Scene loads and template copies use this.
  void beginBuild();
  void endBuild();
  bool building() const { return buildDepth_ > 0; }

  void destroy(SceneObject* object);
  // Destruction after a delay in game time; it belongs to the scene, not to the
  // caller, and is dropped if the object is gone by then.
  void destroy(SceneObject* object, float delaySeconds);

  const std::vector<SceneObject*>& roots() const { return roots_; }
  // Every object, in creation order, that is not marked for destruction.
  std::vector<SceneObject*> allObjects() const;
  std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;  // active only
  SceneObject* findWithTag(std::string_view tag) const;                  // active only
  SceneObject* findByPath(std::string_view path) const;
  SceneObject* findById(uint64_t id) const;
  template <class T>
  std::vector<T*> findComponents(bool activeOnly = true) const {
    std::vector<T*> out;
    forEachObject([&](SceneObject& o) {
      if (activeOnly && !o.activeInHierarchy()) return;
      o.appendComponents(out);
    });
    return out;
  }
  // Depth-first, in sibling order, over objects not marked for destruction.
  void visit(const std::function<void(SceneObject&)>& fn) const;
  // The same walk for callers in a frame's hot path: no std::function per object.
  template <class F>
  void forEachObject(F&& fn) const {
    for (size_t i = 0; i < roots_.size(); ++i) walkObjects(*roots_[i], fn);
  }

  // --- scenes -------------------------------------------------------------
  void setSceneLoader(SceneLoader loader) { sceneLoader_ = std::move(loader); }
  void setBuildScenes(std::vector<std::string> names) { buildScenes_ = std::move(names); }
  const std::vector<std::string>& buildScenes() const { return buildScenes_; }
  // Asks for a scene switch at the end of this frame; the last request wins.
  void loadScene(const std::string& name);
  void loadScene(int buildIndex);
  // Switches now (the app's first scene, tests). Returns the loader's error or "".
  std::string loadSceneNow(const std::string& name);
  const std::string& activeSceneName() const { return activeScene_; }
  // The last scene switch's error ("" if none); the app ends the run on one.
  const std::string& sceneError() const { return sceneError_; }

  // --- delayed calls and sequences (used through Component) ----------------
  void invoke(Component& owner, std::string name, float delay, std::function<void()> fn);
  void cancelInvoke(const Component& owner, std::string_view name);
  void cancelInvoke(const Component& owner);
  bool isInvoking(const Component& owner, std::string_view name) const;
  void startRoutine(Component& owner, Routine routine);
  void stopRoutines(const Component& owner);
  size_t pendingInvokeCount() const { return invokes_.size(); }
  size_t runningRoutineCount() const { return routines_.size(); }

  // Internal: lifecycle bookkeeping called by SceneObject and Component.
  void refreshSubtree(SceneObject& root);
  void notifyHierarchyChanged(SceneObject& object);
  void componentAdded(Component& c);
  void componentRemoved(Component& c);

 private:
  struct PendingInvoke {
    Handle<Component> owner;         // empty for scene-owned destructions
    Handle<SceneObject> target;      // delayed destruction target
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

  template <class F>
  static void walkObjects(SceneObject& o, F& fn) {
    if (o.destroyed_) return;
    fn(o);
    for (size_t i = 0; i < o.children_.size(); ++i) walkObjects(*o.children_[i], fn);
  }
  void runStarts();
  void runUpdates();
  void runInvokes();
  void runRoutines();
  void endOfFrameDestruction();
  void switchSceneIfAsked();
  void setLive(Component& c, bool live);
  void awakeObject(SceneObject& o);
  void markDestroyed(SceneObject& o);
  void endRoutinesOf(const SceneObject& o);
  void unloadScene();
  bool resumeRoutine(RunningRoutine& r);

  Time time_;
  Random random_;
  Pointer pointer_;
  Pointer rawPointer_;
  int screenWidth_ = 1920, screenHeight_ = 1080;
  std::vector<std::unique_ptr<System>> systems_;

  std::vector<std::unique_ptr<SceneObject>> objects_;  // creation order
  std::vector<SceneObject*> roots_;
  std::vector<SceneObject*> built_;  // objects made during the open build
  int buildDepth_ = 0;
  uint64_t nextObjectId_ = 1;
  std::vector<Handle<Component>> pendingStarts_;
  std::vector<std::unique_ptr<Component>> removedComponents_;
  bool destructionPending_ = false;

  std::vector<PendingInvoke> invokes_;
  std::vector<RunningRoutine> routines_;
  uint64_t nextSeq_ = 1;

  SceneLoader sceneLoader_;
  std::vector<std::string> buildScenes_;
  std::string activeScene_;
  std::string requestedScene_;
  bool sceneRequested_ = false;
  std::string sceneError_;

  bool inFrame_ = false;
  Engine* previous_ = nullptr;
  friend class SceneObject;
};

}  // namespace engine
