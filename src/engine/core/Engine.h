#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentIndex.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Scheduler.h"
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

// The keyboard and the window's focus as the frame loop saw them this frame.
// Keys are named as the input script writes them ("Escape", "P").
struct Keys {
  std::vector<std::string> pressedThisFrame;  // in the order they came
  bool focusLostThisFrame = false;
  bool focusGainedThisFrame = false;
  bool focused = true;
  bool pressed(std::string_view name) const {
    for (const std::string& k : pressedThisFrame)
      if (k == name) return true;
    return false;
  }
};

// Loads a scene's objects into the engine by name; returns an error message or "".
using SceneLoader = std::function<std::string(Engine&, const std::string& sceneName)>;

// The runtime: owns every scene object, runs the frame loop, the lifecycle and
// scene switches, and hosts the systems. Its component index keeps the lists
// of components by type; its scheduler keeps delayed calls and timed sequences.
class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this process (the last one constructed and still alive).
  static Engine& current();
  static bool exists();
  // The current engine's frame number, 0 with no engine.
  static uint64_t currentFrame();

  // --- frame loop -------------------------------------------------------
  // Runs one frame of `dt` real seconds, in the documented phase order.
  void runFrame(float dt);
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  void setTimeScale(float scale) { time_.timeScale = scale < 0 ? 0 : scale; }
  float timeScale() const { return time_.timeScale; }
  // What holds game time still whatever the time scale (the game: a full-screen
  // advertisement over a running match, as a phone puts the game in the
  // background then). Asked at the start of every frame; while it answers
  // true the frame's game time does not advance, as at time scale 0, and the
  // time scale is left as it is, so time runs on where it stood once it
  // answers false. Null (the default): nothing holds time.
  void setTimeHold(std::function<bool()> hold) { timeHold_ = std::move(hold); }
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
  // Key presses and focus changes of this frame (cleared at the frame's end).
  Keys& keys() { return keys_; }
  const Keys& keys() const { return keys_; }
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  void setScreenSize(int w, int h) { screenWidth_ = w, screenHeight_ = h; }

  // --- systems ----------------------------------------------------------
  template <class T>
  T& addSystem(std::unique_ptr<T> system) {
    T& ref = *system;
    systems_.push_back(std::move(system));
    ++systemsVersion_;
    return ref;
  }
  // The first system that is a T, or null. The answer is kept per type until a
  // system is added, so asking every frame costs no run-time type look-up.
  template <class T>
  T* system() const {
    static const size_t slot = nextSystemSlot();
    if (slot < systemCache_.size() && systemCache_[slot].version == systemsVersion_)
      return static_cast<T*>(systemCache_[slot].system);
    T* found = nullptr;
    for (auto& s : systems_)
      if ((found = dynamic_cast<T*>(s.get()))) break;
    if (slot >= systemCache_.size()) systemCache_.resize(slot + 1);
    systemCache_[slot] = {found, systemsVersion_};
    return found;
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
  // Objects held in memory now, those marked for destruction included (they go
  // at the end of the frame): a count that costs nothing, for measurements.
  size_t objectsInMemory() const { return objects_.size(); }
  std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;  // active only
  SceneObject* findWithTag(std::string_view tag) const;                  // active only
  SceneObject* findByPath(std::string_view path) const;
  SceneObject* findById(uint64_t id) const;
  template <class T>
  std::vector<T*> findComponents(bool activeOnly = true) const {
    std::vector<T*> out;
    if (activeOnly) {
      for (T* c : const_cast<Engine*>(this)->activeComponents<T>()) out.push_back(c);
      return out;
    }
    forEachObject([&](SceneObject& o) { o.appendComponents(out); });
    return out;
  }

  // The components that are a T, not removed, on objects active in the
  // hierarchy (what findComponents<T>() returns), in hierarchy order: depth
  // first, siblings in order, an object's components in the order added. The
  // list is kept as components are added and removed and objects switch on and
  // off or are destroyed, so asking costs no scan. The range is good until the
  // next such change; to call out while walking, use forEachActive.
  template <class T>
  class ComponentRange {
   public:
    struct iterator {
      std::vector<Component*>::const_iterator at;
      T* operator*() const { return static_cast<T*>(*at); }
      iterator& operator++() { return ++at, *this; }
      bool operator!=(const iterator& o) const { return at != o.at; }
      bool operator==(const iterator& o) const { return at == o.at; }
    };
    explicit ComponentRange(const std::vector<Component*>& items) : items_(&items) {}
    iterator begin() const { return {items_->begin()}; }
    iterator end() const { return {items_->end()}; }
    size_t size() const { return items_->size(); }
    bool empty() const { return items_->empty(); }

   private:
    const std::vector<Component*>* items_;
  };
  template <class T>
  ComponentRange<T> activeComponents() {
    static_assert(std::is_base_of_v<Component, T>);
    return ComponentRange<T>(index_.active<T>());
  }
  // Calls fn(T&) for each of activeComponents<T>() as they were when the walk
  // began (what the calls change shows from the next walk on). Components
  // removed or switched off meanwhile are still passed: check isLive().
  template <class T, class F>
  void forEachActive(F&& fn) {
    ComponentIndex::Scratch scratch(index_);
    for (T* c : activeComponents<T>()) scratch.items.push_back(c);
    for (Component* c : scratch.items) fn(*static_cast<T*>(c));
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
  // A build index with no scene is a failed switch at once (sceneError()).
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
  size_t pendingInvokeCount() const { return scheduler_.pendingInvokeCount(); }
  size_t runningRoutineCount() const { return scheduler_.runningRoutineCount(); }

  // Internal: lifecycle bookkeeping called by SceneObject and Component.
  void refreshSubtree(SceneObject& root);
  void notifyHierarchyChanged(SceneObject& object);
  void componentAdded(Component& c);
  void componentRemoved(Component& c);

 private:
  void syncActive(SceneObject& o);
  template <class F>
  static void walkObjects(SceneObject& o, F& fn) {
    if (o.destroyed_) return;
    fn(o);
    for (size_t i = 0; i < o.children_.size(); ++i) walkObjects(*o.children_[i], fn);
  }
  void runStarts();
  void runUpdates();
  void endOfFrameDestruction();
  void switchSceneIfAsked();
  void setLive(Component& c, bool live);
  void awakeObject(SceneObject& o);
  void markDestroyed(SceneObject& o);
  void unloadScene();

  Time time_;
  Random random_;
  Pointer pointer_;
  Pointer rawPointer_;
  Keys keys_;
  int screenWidth_ = 1920, screenHeight_ = 1080;
  std::vector<std::unique_ptr<System>> systems_;
  // system<T>()'s answers by type slot, valid while the version holds.
  struct CachedSystem {
    void* system = nullptr;
    uint64_t version = 0;
  };
  static size_t nextSystemSlot();
  uint64_t systemsVersion_ = 1;
  mutable std::vector<CachedSystem> systemCache_;

  std::vector<std::unique_ptr<SceneObject>> objects_;  // creation order
  std::vector<SceneObject*> roots_;
  std::vector<SceneObject*> built_;  // objects made during the open build
  int buildDepth_ = 0;
  uint64_t nextObjectId_ = 1;
  std::vector<Handle<Component>> pendingStarts_;
  std::vector<std::unique_ptr<Component>> removedComponents_;
  bool destructionPending_ = false;

  ComponentIndex index_{objects_, roots_};  // reads the two lists above
  std::vector<Component*> tickSnapshot_;
  Scheduler scheduler_{*this};

  SceneLoader sceneLoader_;
  std::function<bool()> timeHold_;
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
