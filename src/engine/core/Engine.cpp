/*
 * Runs the frame loop and carries components from creation to their last handler. runFrame() takes
 * the phases in a fixed order: input, starts, physics, updates, timed work, animation,
 * destruction, scene switch, rendering. refreshSubtree() and setLive() bring each component's live
 * state in line with its object and call the matching handlers, while ComponentIndex is told of
 * the same changes. Destroying marks a subtree and switches it off at once, but the memory goes in
 * endOfFrameDestruction(), so pointers taken during a frame hold until then. Between beginBuild()
 * and endBuild() awake calls and notices are held back.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Log.h"

namespace engine {
namespace {
// The newest engine. Each engine remembers the one before it in previous_, so nested engines must
// end in reverse order of their making.
Engine* gCurrent = nullptr;
}  // namespace

Engine::Engine() : previous_(gCurrent) {
  gCurrent = this;
  Log::setFrameSource([this] { return time_.frameCount; });
}

Engine::~Engine() {
  // Objects go first, with their onDisable and onDestroy calls, while the
  // systems they talk to still exist.
  for (SceneObject* r : std::vector<SceneObject*>(roots_)) destroy(r);
  endOfFrameDestruction();
  scheduler_.clear();
  objects_.clear();
  removedComponents_.clear();
  ++systemsVersion_;  // no kept answer names a system on its way out
  systems_.clear();
  gCurrent = previous_;
  // The frame source set in the constructor points at this engine, so it has to be replaced before
  // the engine is gone.
  if (gCurrent) {
    Engine* e = gCurrent;
    Log::setFrameSource([e] { return e->time_.frameCount; });
  } else {
    Log::setFrameSource(nullptr);
  }
}

Engine& Engine::current() {
  assert(gCurrent && "no engine");
  return *gCurrent;
}
bool Engine::exists() { return gCurrent != nullptr; }
uint64_t Engine::currentFrame() { return gCurrent ? gCurrent->time().frameCount : 0; }

// --- frame loop ----------------------------------------------------------

void Engine::runFrame(float dt) {
  if (dt < 0) dt = 0;
  time_.unscaledDeltaTime = dt;
  time_.held = timeHold_ && timeHold_();
  // With dt 0.02 and timeScale 0.5, game time moves 0.01 and unscaled time 0.02; while held, game
  // time stands still and unscaled time still moves 0.02.
  time_.deltaTime = time_.held ? 0 : dt * time_.timeScale;
  time_.time += time_.deltaTime;
  time_.unscaledTime += dt;

  inFrame_ = true;
  pointer_ = rawPointer_;
  for (auto& s : systems_) s->input(*this);
  // Before the updates, because runUpdates() skips components that have not started. One that
  // becomes live during the updates therefore gets start() and its first update in the next frame.
  runStarts();
  for (auto& s : systems_) s->physics(*this);
  runUpdates();
  scheduler_.runInvokes(time_.time, time_.frameCount);
  scheduler_.runRoutines(time_.time, time_.unscaledTime, time_.frameCount);
  for (auto& s : systems_) s->animate(*this);
  endOfFrameDestruction();
  // After destruction and before rendering, so render() already works on the new scene. The
  // start() calls of its components wait for runStarts() in the next frame.
  switchSceneIfAsked();
  for (auto& s : systems_) s->render(*this);
  for (auto& s : systems_) s->endFrame(*this);

  // The raw state is cleared along with the copy; otherwise the next frame would copy the same
  // press again.
  rawPointer_.pressedThisFrame = false;
  rawPointer_.releasedThisFrame = false;
  pointer_.pressedThisFrame = false;
  pointer_.releasedThisFrame = false;
  keys_.pressedThisFrame.clear();
  keys_.focusLostThisFrame = false;
  keys_.focusGainedThisFrame = false;
  inFrame_ = false;
  // Last, so the whole frame sees one number.
  ++time_.frameCount;
}

void Engine::runStarts() {
  // Starts asked for during this phase (objects made by a start) run in it too.
  while (!pendingStarts_.empty()) {
    std::vector<Handle<Component>> batch;
    // start() may queue more components, so the batch is taken out and pendingStarts_ is free to
    // grow during the walk.
    batch.swap(pendingStarts_);
    for (auto& h : batch) {
      Component* c = h.get();
      if (!c) continue;
      // Cleared even when start() is not called now: a component disabled before its start is
      // queued again by setLive() when it is next enabled.
      c->startQueued_ = false;
      if (c->live_ && !c->started_) {
        // Set before the call, so a start() that switches its own component off and on does not
        // queue a second start.
        c->started_ = true;
        c->start();
      }
    }
  }
}

void Engine::runUpdates() {
  // The walk uses a copy because an update may add or remove components and so change the tick
  // list.
  tickSnapshot_.clear();
  for (Component* c : index_.ticking())
    if (c->started_) tickSnapshot_.push_back(c);
  // Removed components and destroyed objects stay in memory until the end of
  // the frame, so these pointers hold; the flags say whether to still tick.
  for (Component* c : tickSnapshot_)
    if (c->live_ && c->started_) c->update();
}

// --- systems -----------------------------------------------------------------

size_t Engine::nextSystemSlot() {
  static size_t count = 0;
  return count++;
}

// --- objects ---------------------------------------------------------------

SceneObject* Engine::createObject(std::string name, SceneObject* parent) {
  objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
  SceneObject* o = objects_.back().get();
  // A destroyed parent is treated as none: the new object becomes a root and does not go away with
  // that parent.
  if (parent && !parent->isDestroyed()) {
    o->parent_ = parent;
    parent->children_.push_back(o);
  } else {
    roots_.push_back(o);
  }
  o->active_ = !o->parent_ || o->parent_->active_;
  index_.hierarchyChanged();
  if (buildDepth_ > 0) built_.push_back(o);
  notifyHierarchyChanged(*o);
  return o;
}

void Engine::syncActive(SceneObject& o) {
  const bool active = o.activeSelf_ && !o.destroyed_ && (!o.parent_ || o.parent_->active_);
  if (active == o.active_) return;  // then nothing below changes either
  // Written before the children are visited, since each child works out its own state from its
  // parent's active_.
  o.active_ = active;
  for (auto& c : o.components_)
    if (!c->removed_) active ? index_.join(*c) : index_.leave(*c);
  for (SceneObject* child : o.children_) syncActive(*child);
}

void Engine::beginBuild() { ++buildDepth_; }

void Engine::endBuild() {
  assert(buildDepth_ > 0);
  // Builds nest; the outermost end does the work for the objects of all levels.
  if (--buildDepth_ > 0) return;
  std::vector<SceneObject*> built;
  // Taken out first, because the awake calls below may open builds of their own that fill built_
  // again.
  built.swap(built_);
  // Top-most built objects, in creation order; each refresh covers its subtree.
  for (SceneObject* o : built) {
    if (o->isDestroyed()) continue;
    // If a build made P and its child C, only P is refreshed here and the recursion reaches C. If
    // P existed before the build, C counts as top-most.
    const bool topMost = !o->parent_ || std::find(built.begin(), built.end(), o->parent_) == built.end();
    if (topMost) {
      refreshSubtree(*o);
      notifyHierarchyChanged(*o);
    }
  }
}

void Engine::awakeObject(SceneObject& o) {
  o.awoken_ = true;
  std::vector<Handle<Component>> comps;
  // awake() may add or remove components, so the walk goes over handles taken beforehand.
  for (auto& c : o.components_) comps.emplace_back(c.get());
  for (auto& h : comps) {
    Component* c = h.get();
    if (!c || c->removed_ || c->awoken_) continue;
    if (!o.activeInHierarchy()) return;  // an earlier awake switched the object off
    c->awoken_ = true;
    c->awake();
    // Each component is enabled straight after its own awake, so its onEnable comes before the
    // next component's awake.
    if (c->enabled_ && !c->removed_ && o.activeInHierarchy() && !c->live_) setLive(*c, true);
  }
}

void Engine::setLive(Component& c, bool live) {
  if (c.live_ == live) return;
  // The flag and the tick list change before the handler runs: the handler sees the new state, and
  // a nested call with the same value returns at once.
  c.live_ = live;
  index_.liveChanged(c, live);
  if (live) {
    if (!c.started_ && !c.startQueued_) {
      c.startQueued_ = true;
      pendingStarts_.emplace_back(&c);
    }
    c.onEnable();
  } else {
    c.onDisable();
  }
  // Systems hear of the change after onEnable or onDisable has run.
  for (auto& s : systems_) s->componentChanged(*this, c);
}

void Engine::refreshSubtree(SceneObject& root) {
  // Nothing wakes during a build; endBuild() calls this again for the top-most objects.
  if (buildDepth_ > 0) return;
  const bool active = root.activeInHierarchy();
  if (active) {
    awakeObject(root);
  }
  std::vector<Handle<Component>> comps;
  for (auto& c : root.components_) comps.emplace_back(c.get());
  for (auto& h : comps) {
    Component* c = h.get();
    if (!c) continue;
    // Asked afresh for each component, because an earlier handler in this loop may have switched
    // the object off.
    const bool want = root.activeInHierarchy() && c->enabled_ && !c->removed_ && c->awoken_;
    setLive(*c, want);
  }
  // This depends on the object alone: disabling one component does not end its routines.
  if (!root.activeInHierarchy()) scheduler_.endRoutinesOf(root);
  std::vector<Handle<SceneObject>> kids(root.children_.begin(), root.children_.end());
  // A handler may have destroyed a child or moved it to another parent; such a child is passed
  // over.
  for (auto& k : kids)
    if (SceneObject* child = k.get(); child && child->parent_ == &root) refreshSubtree(*child);
}

void Engine::notifyHierarchyChanged(SceneObject& object) {
  if (buildDepth_ > 0) return;
  for (auto& s : systems_) s->hierarchyChanged(*this, object);
}

void Engine::componentAdded(Component& c) {
  // Done during a build too, so the typed lists know the component before it is awake.
  if (c.object_->active_) index_.join(c);
  if (buildDepth_ > 0) return;
  SceneObject& o = *c.object_;
  if (!o.activeInHierarchy()) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    c.awake();
  }
  // The conditions are checked again because awake() may have disabled or removed the component,
  // or switched its object off.
  if (c.enabled_ && !c.removed_ && o.activeInHierarchy()) setLive(c, true);
  for (auto& s : systems_) s->componentChanged(*this, c);
}

void Engine::componentRemoved(Component& c) {
  // First, so onDisable comes before onDestroy and runs while removed_ is still false.
  setLive(c, false);
  c.removed_ = true;
  if (c.object_->active_) index_.leave(c);
  for (auto& s : systems_) s->componentChanged(*this, c);
  if (!c.destroyCalled_) {
    c.destroyCalled_ = true;
    // A component that was never awake gets no onDestroy either. destroyCalled_ keeps the call
    // from being made twice, here and in endOfFrameDestruction().
    if (c.awoken_) c.onDestroy();
  }
  stopRoutines(c);
  c.retire();
}

void Engine::destroy(SceneObject* object) {
  if (!object || object->destroyed_) return;
  markDestroyed(*object);
  destructionPending_ = true;
  // Systems are told of the top object, not of each child below it.
  for (auto& s : systems_) s->objectDestroyed(*this, *object);
}

void Engine::markDestroyed(SceneObject& o) {
  // Switch the subtree off first (onDisable, routines end), then mark it.
  std::vector<SceneObject*> subtree;
  std::function<void(SceneObject&)> collect = [&](SceneObject& x) {
    subtree.push_back(&x);
    for (SceneObject* c : x.children_) collect(*c);
  };
  collect(o);
  // The whole subtree is marked before the first onDisable runs, so handlers already see these
  // objects as destroyed, and destroy() on one of them returns at once.
  for (SceneObject* x : subtree) x->destroyed_ = true;
  // Reads the marks just set and takes the components out of the typed lists; the loop below takes
  // care of the tick list and the handlers.
  syncActive(o);
  for (SceneObject* x : subtree) {
    std::vector<Component*> comps;
    for (auto& c : x->components_) comps.push_back(c.get());
    for (Component* c : comps) setLive(*c, false);
    scheduler_.endRoutinesOf(*x);
  }
}

void Engine::destroy(SceneObject* object, float delaySeconds) {
  if (!object || object->destroyed_) return;
  // Due on game time, so holding or slowing the game puts the destruction off as well.
  scheduler_.destroyLater(*object, time_.time + delaySeconds, earliestFrame());
}

void Engine::endOfFrameDestruction() {
  if (!destructionPending_) return;
  // onDestroy handlers may destroy more; those go in this same pass.
  bool more = true;
  while (more) {
    more = false;
    // By index, since an onDestroy that makes an object can reallocate objects_; the objects
    // themselves do not move.
    for (size_t i = 0; i < objects_.size(); ++i) {
      SceneObject* o = objects_[i].get();
      if (!o->destroyed_) continue;
      std::vector<Component*> comps;
      for (auto& c : o->components_) comps.push_back(c.get());
      for (Component* c : comps) {
        if (c->destroyCalled_) continue;
        c->destroyCalled_ = true;
        // Asks for another pass: a handler of the object at 5 may destroy the one at 2, which this
        // pass has gone by. destroyCalled_ lets each component count once, so a pass that finds
        // nothing new ends the loop.
        more = true;
        if (c->awoken_) c->onDestroy();
      }
    }
  }
  destructionPending_ = false;
  // Lists and timed work let go of what is about to be freed.
  index_.dropLeavers();
  for (auto& o : objects_) {
    if (!o->destroyed_) continue;
    // A parent that is going too takes its child list with it, so only surviving parents need the
    // entry removed.
    if (o->parent_ && !o->parent_->destroyed_) {
      auto& kids = o->parent_->children_;
      kids.erase(std::remove(kids.begin(), kids.end(), o.get()), kids.end());
    }
  }
  std::erase_if(roots_, [](SceneObject* o) { return o->destroyed_; });
  scheduler_.dropGone();
  // Freed after the steps above, which still read these objects through their pointers.
  std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return o->destroyed_; });
  removedComponents_.clear();
}

void Engine::visit(const std::function<void(SceneObject&)>& fn) const { forEachObject(fn); }

std::vector<SceneObject*> Engine::allObjects() const {
  std::vector<SceneObject*> out;
  for (auto& o : objects_)
    if (!o->destroyed_) out.push_back(o.get());
  return out;
}

std::vector<SceneObject*> Engine::findAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  visit([&](SceneObject& o) {
    if (o.tag_ == tag && o.activeInHierarchy()) out.push_back(&o);
  });
  return out;
}

SceneObject* Engine::findWithTag(std::string_view tag) const {
  SceneObject* found = nullptr;
  visit([&](SceneObject& o) {
    // The visit does not stop at a match, so the test on found keeps the first one.
    if (!found && o.tag_ == tag && o.activeInHierarchy()) found = &o;
  });
  return found;
}

SceneObject* Engine::findByPath(std::string_view path) const {
  SceneObject* at = nullptr;
  size_t start = 0;
  bool first = true;
  while (start <= path.size()) {
    // For "Hud/Score" the first round looks for "Hud" among the roots and the second, from
    // position 4, for "Score" among its children. The first sibling with a matching name is taken,
    // with no return to a later one of the same name. An empty part, as in "Hud/", is looked up as
    // an empty name.
    size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    SceneObject* next = nullptr;
    const auto& list = first ? roots_ : at->children_;
    for (SceneObject* o : list)
      if (!o->destroyed_ && o->name_ == part) {
        next = o;
        break;
      }
    if (!next) return nullptr;
    at = next;
    first = false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return at;
}

SceneObject* Engine::findById(uint64_t id) const {
  for (auto& o : objects_)
    if (o->id_ == id && !o->destroyed_) return o.get();
  return nullptr;
}

// --- delayed calls and sequences -------------------------------------------

void Engine::invoke(Component& owner, std::string name, float delay, std::function<void()> fn) {
  // A negative delay counts as zero: -1 asked for at time 10 is due at 10.
  scheduler_.invoke(owner, std::move(name), time_.time + (delay > 0 ? delay : 0), earliestFrame(), std::move(fn));
}

void Engine::cancelInvoke(const Component& owner, std::string_view name) { scheduler_.cancelInvoke(owner, name); }

void Engine::cancelInvoke(const Component& owner) { scheduler_.cancelInvoke(owner); }

bool Engine::isInvoking(const Component& owner, std::string_view name) const {
  return scheduler_.isInvoking(owner, name);
}

void Engine::startRoutine(Component& owner, Routine routine) {
  if (routine.done()) return;
  // A disabled component on an active object may still start one.
  if (owner.removed_ || !owner.object_->activeInHierarchy()) {
    Log::warning("a timed sequence cannot start on '" + owner.object_->name() + "': the object is inactive");
    return;
  }
  scheduler_.startRoutine(owner, std::move(routine));
}

void Engine::stopRoutines(const Component& owner) { scheduler_.stopRoutines(owner); }

// --- scenes ------------------------------------------------------------------

void Engine::loadScene(const std::string& name) {
  // Just noted here, so the caller's objects live on until switchSceneIfAsked(); a later request
  // in the same frame replaces this one.
  requestedScene_ = name;
  sceneRequested_ = true;
}

void Engine::loadScene(int buildIndex) {
  // With three scenes the valid indices are 0 to 2. A bad index makes no request, so the present
  // scene stays loaded.
  if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= buildScenes_.size()) {
    // A failed switch, as a scene that does not load: the run ends with it.
    sceneError_ = "no scene at build index " + std::to_string(buildIndex) + " (the setting buildScenes holds " +
                  std::to_string(buildScenes_.size()) + ")";
    Log::error(sceneError_);
    return;
  }
  loadScene(buildScenes_[static_cast<size_t>(buildIndex)]);
}

void Engine::unloadScene() {
  for (SceneObject* r : std::vector<SceneObject*>(roots_))
    if (!r->keepAcrossLoads_) destroy(r);
  endOfFrameDestruction();
}

std::string Engine::loadSceneNow(const std::string& name) {
  unloadScene();
  // Set before the loader runs, and kept if it fails. The old scene is gone by then, so a failed
  // load does not bring it back.
  activeScene_ = name;
  sceneError_.clear();
  if (!sceneLoader_) {
    sceneError_ = "no scene loader is set";
  } else {
    sceneError_ = sceneLoader_(*this, name);
  }
  if (!sceneError_.empty()) Log::error(sceneError_);
  return sceneError_;
}

void Engine::switchSceneIfAsked() {
  if (!sceneRequested_) return;
  // Cleared before loading, so a request made while the new scene loads is kept for the next
  // frame.
  sceneRequested_ = false;
  loadSceneNow(requestedScene_);
}

}  // namespace engine
