#include "engine/core/Engine.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Log.h"

namespace engine {
namespace {
Engine* gCurrent = nullptr;
// Waits are compared with a little slack so that, say, six frames of 1/60 s
// end a 0.1 s wait although their float sum falls a hair short.
constexpr double kTimeSlack = 1e-6;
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
  invokes_.clear();
  routines_.clear();
  objects_.clear();
  removedComponents_.clear();
  ++systemsVersion_;  // no kept answer names a system on its way out
  systems_.clear();
  gCurrent = previous_;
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

// --- frame loop ----------------------------------------------------------

void Engine::runFrame(float dt) {
  if (dt < 0) dt = 0;
  time_.unscaledDeltaTime = dt;
  time_.deltaTime = dt * time_.timeScale;
  time_.time += time_.deltaTime;
  time_.unscaledTime += dt;

  inFrame_ = true;
  pointer_ = rawPointer_;
  for (auto& s : systems_) s->input(*this);
  runStarts();
  for (auto& s : systems_) s->physics(*this);
  runUpdates();
  runInvokes();
  runRoutines();
  for (auto& s : systems_) s->animate(*this);
  endOfFrameDestruction();
  switchSceneIfAsked();
  for (auto& s : systems_) s->render(*this);
  for (auto& s : systems_) s->endFrame(*this);

  rawPointer_.pressedThisFrame = false;
  rawPointer_.releasedThisFrame = false;
  pointer_.pressedThisFrame = false;
  pointer_.releasedThisFrame = false;
  keys_.pressedThisFrame.clear();
  keys_.focusLostThisFrame = false;
  keys_.focusGainedThisFrame = false;
  inFrame_ = false;
  ++time_.frameCount;
}

void Engine::runStarts() {
  // Starts asked for during this phase (objects made by a start) run in it too.
  while (!pendingStarts_.empty()) {
    std::vector<Handle<Component>> batch;
    batch.swap(pendingStarts_);
    for (auto& h : batch) {
      Component* c = h.get();
      if (!c) continue;
      c->startQueued_ = false;
      if (c->live_ && !c->started_) {
        c->started_ = true;
        c->start();
      }
    }
  }
}

void Engine::runUpdates() {
  tickSnapshot_.clear();
  for (Component* c : currentList(ticking_))
    if (c->started_) tickSnapshot_.push_back(c);
  // Removed components and destroyed objects stay in memory until the end of
  // the frame, so these pointers hold; the flags say whether to still tick.
  for (Component* c : tickSnapshot_)
    if (c->live_ && c->started_) c->update();
}

// --- component lists -------------------------------------------------------

size_t Engine::nextSystemSlot() {
  static size_t count = 0;
  return count++;
}

size_t Engine::nextListIndex() {
  static size_t count = 0;
  return count++;
}

Engine::ComponentList& Engine::listFor(size_t index, bool (*isType)(Component&)) {
  if (index >= lists_.size()) lists_.resize(index + 1);
  if (!lists_[index]) {
    auto list = std::make_unique<ComponentList>();
    list->isType = isType;
    for (auto& o : objects_)
      if (o->active_)
        for (auto& c : o->components_)
          if (!c->removed_ && isType(*c)) list->items.push_back(c.get());
    list->unsorted = true;
    lists_[index] = std::move(list);
  }
  return *lists_[index];
}

bool Engine::belongs(const ComponentList& list, const Component& c) const {
  if (!list.isType) return c.live_ && c.ticks_;
  return !c.removed_ && c.object_->active_;
}

void Engine::dropLeavers(ComponentList& list) {
  if (!list.stale) return;
  list.stale = false;
  std::erase_if(list.items, [&](Component* c) { return !belongs(list, *c); });
}

const std::vector<Component*>& Engine::currentList(ComponentList& list) {
  dropLeavers(list);
  if (list.unsorted || list.sortedAt != hierarchyVersion_) {
    if (list.items.size() > 1) {
      renumberObjects();
      auto key = [](const Component* c) { return std::pair(c->object_->order_, c->ordinal_); };
      auto less = [&](const Component* a, const Component* b) { return key(a) < key(b); };
      // The list is mostly in order already (joiners are appended, and moves in
      // the hierarchy are rare): the part in order is kept, the rest sorted and
      // merged in, so a read after a few objects were made costs about one pass.
      auto& items = list.items;
      const auto inOrder = std::is_sorted_until(items.begin(), items.end(), less);
      if (inOrder != items.end()) {
        std::sort(inOrder, items.end(), less);
        if (inOrder != items.begin() && less(*inOrder, *(inOrder - 1))) {
          mergeScratch_.resize(items.size());
          std::merge(items.begin(), inOrder, inOrder, items.end(), mergeScratch_.begin(), less);
          std::copy(mergeScratch_.begin(), mergeScratch_.end(), items.begin());
        }
      }
      // A component that left and came back before a read is in twice.
      list.items.erase(std::unique(list.items.begin(), list.items.end()), list.items.end());
    }
    list.unsorted = false;
    list.sortedAt = hierarchyVersion_;
  }
  return list.items;
}

void Engine::joinLists(Component& c) {
  for (auto& list : lists_)
    if (list && list->isType(c)) {
      list->items.push_back(&c);
      list->unsorted = true;
    }
}

void Engine::leaveLists(Component& c) {
  for (auto& list : lists_)
    if (list && list->isType(c)) list->stale = true;
}

void Engine::syncActive(SceneObject& o) {
  const bool active = o.activeSelf_ && !o.destroyed_ && (!o.parent_ || o.parent_->active_);
  if (active == o.active_) return;  // then nothing below changes either
  o.active_ = active;
  for (auto& c : o.components_)
    if (!c->removed_) active ? joinLists(*c) : leaveLists(*c);
  for (SceneObject* child : o.children_) syncActive(*child);
}

void Engine::renumberObjects() {
  if (numberedAt_ == hierarchyVersion_) return;
  numberedAt_ = hierarchyVersion_;
  uint32_t next = 0;
  auto number = [&next](auto& self, SceneObject& o) -> void {
    o.order_ = next++;
    for (SceneObject* child : o.children_) self(self, *child);
  };
  for (SceneObject* r : roots_) number(number, *r);
}

Engine::Scratch::Scratch(Engine& e)
    : engine(e), items([&e]() -> std::vector<Component*>& {
        if (e.scratchDepth_ == e.scratch_.size()) e.scratch_.push_back(std::make_unique<std::vector<Component*>>());
        return *e.scratch_[e.scratchDepth_++];
      }()) {
  items.clear();
}

Engine::Scratch::~Scratch() {
  items.clear();
  --engine.scratchDepth_;
}

void Engine::runInvokes() {
  const double now = time_.time + kTimeSlack;
  const uint64_t frame = time_.frameCount;
  auto& due = dueScratch_;
  due.clear();
  for (auto& p : invokes_)
    if (p.due <= now && p.readyFrame <= frame) due.emplace_back(p.due, p.seq);
  std::sort(due.begin(), due.end());
  for (auto& [_, seq] : due) {
    auto it = std::find_if(invokes_.begin(), invokes_.end(), [seq = seq](const PendingInvoke& p) { return p.seq == seq; });
    if (it == invokes_.end()) continue;  // cancelled by an earlier call
    PendingInvoke call = std::move(*it);
    invokes_.erase(it);
    if (call.target.id()) {
      if (SceneObject* o = call.target.get()) destroy(o);
      continue;
    }
    Component* c = call.owner.get();
    if (!c || c->removed_ || c->object_->isDestroyed()) continue;
    call.fn();
  }
}

bool Engine::resumeRoutine(RunningRoutine& r) {
  // While it runs the record is out of routines_; a deactivation or removal the
  // coroutine itself causes must still reach it.
  resuming_.push_back(&r);
  r.routine.handle().resume();
  resuming_.pop_back();
  return r.routine.done();
}

void Engine::runRoutines() {
  const uint64_t frame = time_.frameCount;
  const size_t count = routines_.size();
  for (size_t i = 0; i < count && i < routines_.size(); ++i) {
    RunningRoutine& r = routines_[i];
    if (!r.object || r.routine.done()) continue;
    Component* owner = r.owner.get();
    if (!owner || owner->removed_) {
      r.object = nullptr;
      continue;
    }
    auto& p = r.routine.handle().promise();
    const double now = (p.waitsUnscaled ? time_.unscaledTime : time_.time) + kTimeSlack;
    if (p.readyFrame > frame || p.resumeAt > now) continue;
    // Resuming may start more routines (appended, so indices stay valid) but
    // must not move this record while its coroutine runs: take it out first.
    RunningRoutine running = std::move(routines_[i]);
    const bool finished = resumeRoutine(running);
    if (finished) running.object = nullptr;
    routines_[i] = std::move(running);
  }
  std::erase_if(routines_, [](const RunningRoutine& r) { return !r.object || r.routine.done(); });
}

// --- objects ---------------------------------------------------------------

SceneObject* Engine::createObject(std::string name, SceneObject* parent) {
  objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
  SceneObject* o = objects_.back().get();
  if (parent && !parent->isDestroyed()) {
    o->parent_ = parent;
    parent->children_.push_back(o);
  } else {
    roots_.push_back(o);
  }
  o->active_ = !o->parent_ || o->parent_->active_;
  ++hierarchyVersion_;
  if (buildDepth_ > 0) built_.push_back(o);
  notifyHierarchyChanged(*o);
  return o;
}

void Engine::beginBuild() { ++buildDepth_; }

void Engine::endBuild() {
  assert(buildDepth_ > 0);
  if (--buildDepth_ > 0) return;
  std::vector<SceneObject*> built;
  built.swap(built_);
  // Top-most built objects, in creation order; each refresh covers its subtree.
  for (SceneObject* o : built) {
    if (o->isDestroyed()) continue;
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
  for (auto& c : o.components_) comps.emplace_back(c.get());
  for (auto& h : comps) {
    Component* c = h.get();
    if (!c || c->removed_ || c->awoken_) continue;
    if (!o.activeInHierarchy()) return;  // an earlier awake switched the object off
    c->awoken_ = true;
    c->awake();
    if (c->enabled_ && !c->removed_ && o.activeInHierarchy() && !c->live_) setLive(*c, true);
  }
}

void Engine::setLive(Component& c, bool live) {
  if (c.live_ == live) return;
  c.live_ = live;
  if (!live) {
    ticking_.stale = true;
  } else if (c.ticks_) {
    ticking_.items.push_back(&c);
    ticking_.unsorted = true;
  }
  if (live) {
    if (!c.started_ && !c.startQueued_) {
      c.startQueued_ = true;
      pendingStarts_.emplace_back(&c);
    }
    c.onEnable();
  } else {
    c.onDisable();
  }
  for (auto& s : systems_) s->componentChanged(*this, c);
}

void Engine::refreshSubtree(SceneObject& root) {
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
    const bool want = root.activeInHierarchy() && c->enabled_ && !c->removed_ && c->awoken_;
    setLive(*c, want);
  }
  if (!root.activeInHierarchy()) endRoutinesOf(root);
  std::vector<Handle<SceneObject>> kids(root.children_.begin(), root.children_.end());
  for (auto& k : kids)
    if (SceneObject* child = k.get(); child && child->parent_ == &root) refreshSubtree(*child);
}

void Engine::notifyHierarchyChanged(SceneObject& object) {
  if (buildDepth_ > 0) return;
  for (auto& s : systems_) s->hierarchyChanged(*this, object);
}

void Engine::componentAdded(Component& c) {
  if (c.object_->active_) joinLists(c);
  if (buildDepth_ > 0) return;
  SceneObject& o = *c.object_;
  if (!o.activeInHierarchy()) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    c.awake();
  }
  if (c.enabled_ && !c.removed_ && o.activeInHierarchy()) setLive(c, true);
  for (auto& s : systems_) s->componentChanged(*this, c);
}

void Engine::componentRemoved(Component& c) {
  setLive(c, false);
  c.removed_ = true;
  if (c.object_->active_) leaveLists(c);
  for (auto& s : systems_) s->componentChanged(*this, c);
  if (!c.destroyCalled_) {
    c.destroyCalled_ = true;
    if (c.awoken_) c.onDestroy();
  }
  stopRoutines(c);
  c.retire();
}

void Engine::destroy(SceneObject* object) {
  if (!object || object->destroyed_) return;
  markDestroyed(*object);
  destructionPending_ = true;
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
  for (SceneObject* x : subtree) x->destroyed_ = true;
  syncActive(o);
  for (SceneObject* x : subtree) {
    std::vector<Component*> comps;
    for (auto& c : x->components_) comps.push_back(c.get());
    for (Component* c : comps) setLive(*c, false);
    endRoutinesOf(*x);
  }
}

void Engine::destroy(SceneObject* object, float delaySeconds) {
  if (!object || object->destroyed_) return;
  PendingInvoke p;
  p.target = object;
  p.name = "destroy";
  p.due = time_.time + delaySeconds;
  p.seq = nextSeq_++;
  p.readyFrame = earliestFrame();
  invokes_.push_back(std::move(p));
}

void Engine::endOfFrameDestruction() {
  if (!destructionPending_) return;
  // onDestroy handlers may destroy more; those go in this same pass.
  bool more = true;
  while (more) {
    more = false;
    for (size_t i = 0; i < objects_.size(); ++i) {
      SceneObject* o = objects_[i].get();
      if (!o->destroyed_) continue;
      std::vector<Component*> comps;
      for (auto& c : o->components_) comps.push_back(c.get());
      for (Component* c : comps) {
        if (c->destroyCalled_) continue;
        c->destroyCalled_ = true;
        more = true;
        if (c->awoken_) c->onDestroy();
      }
    }
  }
  destructionPending_ = false;
  // Lists let go of what is about to be freed.
  for (auto& list : lists_)
    if (list) dropLeavers(*list);
  dropLeavers(ticking_);
  for (auto& o : objects_) {
    if (!o->destroyed_) continue;
    if (o->parent_ && !o->parent_->destroyed_) {
      auto& kids = o->parent_->children_;
      kids.erase(std::remove(kids.begin(), kids.end(), o.get()), kids.end());
    }
  }
  std::erase_if(roots_, [](SceneObject* o) { return o->destroyed_; });
  std::erase_if(invokes_, [](const PendingInvoke& p) {
    if (p.target.id()) {
      SceneObject* t = p.target.get();
      return !t || t->destroyed_;
    }
    Component* c = p.owner.get();
    return !c || c->removed_ || c->object_->destroyed_;
  });
  std::erase_if(routines_, [](const RunningRoutine& r) { return !r.object || r.object->destroyed_; });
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
    if (!found && o.tag_ == tag && o.activeInHierarchy()) found = &o;
  });
  return found;
}

SceneObject* Engine::findByPath(std::string_view path) const {
  SceneObject* at = nullptr;
  size_t start = 0;
  bool first = true;
  while (start <= path.size()) {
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
  PendingInvoke p;
  p.owner = &owner;
  p.name = std::move(name);
  p.due = time_.time + (delay > 0 ? delay : 0);
  p.seq = nextSeq_++;
  p.readyFrame = earliestFrame();
  p.fn = std::move(fn);
  invokes_.push_back(std::move(p));
}

void Engine::cancelInvoke(const Component& owner, std::string_view name) {
  const HandleId id = owner.handleId();
  std::erase_if(invokes_, [&](const PendingInvoke& p) { return p.owner.id() == id && id && p.name == name; });
}

void Engine::cancelInvoke(const Component& owner) {
  const HandleId id = owner.handleId();
  std::erase_if(invokes_, [&](const PendingInvoke& p) { return p.owner.id() == id && id; });
}

bool Engine::isInvoking(const Component& owner, std::string_view name) const {
  const HandleId id = owner.handleId();
  for (auto& p : invokes_)
    if (id && p.owner.id() == id && p.name == name) return true;
  return false;
}

void Engine::startRoutine(Component& owner, Routine routine) {
  if (routine.done()) return;
  if (owner.removed_ || !owner.object_->activeInHierarchy()) {
    Log::warning("a timed sequence cannot start on '" + owner.object_->name() + "': the object is inactive");
    return;
  }
  routines_.push_back({Handle<Component>(&owner), owner.object_, std::move(routine), nextSeq_++});
  // Run at once up to the first wait. The record may move while it runs (a
  // nested start appends), so work on a local and put it back by sequence number.
  RunningRoutine running = std::move(routines_.back());
  const uint64_t seq = running.seq;
  const bool finished = resumeRoutine(running);
  auto it = std::find_if(routines_.begin(), routines_.end(), [&](const RunningRoutine& r) { return r.seq == seq; });
  if (finished) running.object = nullptr;
  if (it != routines_.end()) *it = std::move(running);
}

void Engine::stopRoutines(const Component& owner) {
  const HandleId id = owner.handleId();
  for (auto& r : routines_)
    if (id && r.owner.id() == id) r.object = nullptr;
  for (RunningRoutine* r : resuming_)
    if (id && r->owner.id() == id) r->object = nullptr;
}

void Engine::endRoutinesOf(const SceneObject& o) {
  for (auto& r : routines_)
    if (r.object == &o) r.object = nullptr;
  for (RunningRoutine* r : resuming_)
    if (r->object == &o) r->object = nullptr;
}

// --- scenes ------------------------------------------------------------------

void Engine::loadScene(const std::string& name) {
  requestedScene_ = name;
  sceneRequested_ = true;
}

void Engine::loadScene(int buildIndex) {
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
  sceneRequested_ = false;
  loadSceneNow(requestedScene_);
}

}  // namespace engine
