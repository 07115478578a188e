/*
 * Keeps one node of the scene tree: its place among parent and siblings, its active flag and the
 * components it owns. The links live in two places, a node's parent pointer and the parent's child
 * list (the engine's root list for a top-level node), and reparenting updates both. Changes are
 * made here first and then reported to the engine, which handles activity, lifecycle and the
 * component index. Lookups walk these same lists.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

// Ids come from the engine's counter, which starts at 1: the first object gets 1, the next 2.
SceneObject::SceneObject(Engine& engine, std::string name)
    : engine_(&engine), id_(engine.nextObjectId_++), name_(std::move(name)), transform_(*this) {
  kind_ = Kind::Object;
}

SceneObject::~SceneObject() = default;


void SceneObject::setActive(bool active) {
  // An unchanged flag returns early, so the engine is not told of a switch that did not happen.
  if (activeSelf_ == active || destroyed_) return;
  activeSelf_ = active;
  engine_->syncActive(*this);
  engine_->refreshSubtree(*this);
  engine_->notifyHierarchyChanged(*this);
}

bool SceneObject::isDescendantOf(const SceneObject& other) const {
  for (const SceneObject* p = parent_; p; p = p->parent_)
    if (p == &other) return true;
  return false;
}

bool SceneObject::setParent(SceneObject* parent, bool keepWorldPose) {
  // Asking for the present parent succeeds without moving the object to the end of its siblings.
  if (parent == parent_) return true;
  // A cycle would leave the upward walks in isDescendantOf(), root() and path() without an end.
  if (parent == this || (parent && parent->isDescendantOf(*this))) {
    Log::warning("cannot put '" + name_ + "' under '" + (parent ? parent->name_ : "") +
                 "': an object cannot be its own descendant");
    return false;
  }
  // Read before the links change, while the old parent still determines the world pose.
  const Vec3 worldPos = transform_.position();
  const Quat worldRot = transform_.rotation();
  const Vec3 worldScale = transform_.lossyScale();

  auto& oldList = parent_ ? parent_->children_ : engine_->roots_;
  oldList.erase(std::remove(oldList.begin(), oldList.end(), this), oldList.end());
  parent_ = parent;
  (parent_ ? parent_->children_ : engine_->roots_).push_back(this);
  transform_.forget();

  if (keepWorldPose) {
    transform_.setPosition(worldPos);
    transform_.setRotation(worldRot);
    if (parent_) {
      const Vec3 ps = parent_->transform_.lossyScale();
      // World scale 6 under a parent scale of 2 gives local 3; under a parent scale of 0 it stays
      // 6.
      auto safeDiv = [](float a, float b) { return b != 0.f ? a / b : a; };
      transform_.setLocalScale({safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)});
    } else {
      transform_.setLocalScale(worldScale);
    }
  }
  transform_.changed();
  engine_->index_.hierarchyChanged();
  engine_->syncActive(*this);
  engine_->refreshSubtree(*this);
  engine_->notifyHierarchyChanged(*this);
  // Under a parent destroyed this frame, it goes with that parent: the end of
  // the frame frees the whole marked subtree, and a live object left under it
  // would point at freed memory.
  if (parent_ && parent_->destroyed_ && !destroyed_) engine_->destroy(this);
  return true;
}

SceneObject* SceneObject::findChild(std::string_view name) const {
  for (SceneObject* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

SceneObject* SceneObject::root() {
  SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

size_t SceneObject::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : engine_->roots_;
  return static_cast<size_t>(std::find(list.begin(), list.end(), this) - list.begin());
}

// Built from the root down, as in "A/B/C". Siblings with equal names share one path.
std::string SceneObject::path() const {
  return parent_ ? parent_->path() + "/" + name_ : name_;
}

Component* SceneObject::addComponent(std::unique_ptr<Component> component) {
  Component* c = component.get();
  c->object_ = this;
  detail::registerComponentType(const_cast<ComponentType&>(c->componentType()), typeid(*c));
  // A subclass without its own type declaration may tick where its base does not.
  c->ticks_ = c->hasUpdate() || typeid(*c) != *c->componentType().info;
  // Removal does not step the counter back, so a later component still gets a higher number.
  c->ordinal_ = nextOrdinal_++;
  components_.push_back(std::move(component));
  engine_->componentAdded(*c);
  return c;
}

void SceneObject::removeComponent(Component* component) {
  if (!component || component->object_ != this || component->removed_) return;
  engine_->componentRemoved(*component);
  auto it = std::find_if(components_.begin(), components_.end(),
                         [&](const std::unique_ptr<Component>& p) { return p.get() == component; });
  if (it != components_.end()) {
    // Ownership moves to the engine instead of ending here, so a component can remove itself from
    // inside its own method.
    engine_->removedComponents_.push_back(std::move(*it));
    components_.erase(it);
  }
}

Component* SceneObject::getComponent(std::string_view typeName) const {
  for (auto& c : components_)
    if (!c->removed_ && typeName == c->typeName()) return c.get();
  return nullptr;
}

std::vector<Component*> SceneObject::components() const {
  std::vector<Component*> out;
  for (auto& c : components_)
    if (!c->removed_) out.push_back(c.get());
  return out;
}

}  // namespace engine
