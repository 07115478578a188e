#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"

namespace engine {

class Engine;

// A node of the scene: name, one tag, active flag, transform, components and
// children. Objects are created and owned by the Engine; hold Handle<SceneObject>
// to refer to one across frames.
class SceneObject : public Tracked {
 public:
  static constexpr bool kIsSceneObject = true;
  SceneObject(Engine& engine, std::string name);
  ~SceneObject() override;

  Engine& engine() const { return *engine_; }
  // A number given in creation order, stable between identical runs.
  uint64_t id() const { return id_; }

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return active_; }
  void setActive(bool active);

  // Kept across scene loads (applies to the object's root).
  bool keepAcrossLoads() const { return keepAcrossLoads_; }
  void setKeepAcrossLoads(bool keep) { keepAcrossLoads_ = keep; }

  // Marked for destruction: out of every search, removed at the end of the frame.
  bool isDestroyed() const { return destroyed_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  SceneObject* parent() const { return parent_; }
  // Moves this object under `parent` (null: to the top level). With keepWorldPose
  // the world position, rotation and scale stay as they are. Refused, with a
  // warning, when `parent` is this object or one of its descendants. Moved
  // under a parent destroyed this frame, it is destroyed with it.
  bool setParent(SceneObject* parent, bool keepWorldPose = true);
  size_t childCount() const { return children_.size(); }
  SceneObject* child(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
  SceneObject* findChild(std::string_view name) const;  // direct children only
  const std::vector<SceneObject*>& children() const { return children_; }
  SceneObject* root();
  bool isDescendantOf(const SceneObject& other) const;
  size_t siblingIndex() const;
  // "Root/Child/Grandchild"
  std::string path() const;

  // Components.
  template <class T, class... Args>
  T* addComponent(Args&&... args) {
    return static_cast<T*>(addComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component* addComponent(std::unique_ptr<Component> component);
  // Removes at once: the component leaves every search and gets onDisable and
  // onDestroy now; its memory goes at the end of the frame.
  void removeComponent(Component* component);
  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (!c->removed_)
        if (auto* t = componentCast<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    appendComponents(out);
    return out;
  }
  // Adds this object's components of type T to `out` (searches over many objects).
  template <class T>
  void appendComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (!c->removed_)
        if (auto* t = componentCast<T>(c.get())) out.push_back(t);
  }
  template <class T>
  T* getComponentInParent() {
    for (SceneObject* o = this; o; o = o->parent_)
      if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
  }
  // Calls fn(T&) for each attached component that is a T, in order, without
  // gathering them first (components added meanwhile are reached too).
  template <class T, class F>
  void forEachComponent(F&& fn) const {
    for (size_t i = 0; i < components_.size(); ++i)
      if (!components_[i]->removed_)
        if (T* t = componentCast<T>(components_[i].get())) fn(*t);
  }
  Component* getComponent(std::string_view typeName) const;
  // Every component still attached (not removed), in order.
  std::vector<Component*> components() const;
  // The same without a copy for hot paths: slots in order, removed ones
  // included (check Component::removed()).
  size_t componentSlots() const { return components_.size(); }
  Component* componentInSlot(size_t i) const { return components_[i].get(); }

 private:
  friend class Engine;
  friend class ComponentIndex;
  friend class Transform;
  Engine* engine_;
  uint64_t id_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool keepAcrossLoads_ = false;
  bool destroyed_ = false;
  bool awoken_ = false;  // its components have had their creation call
  uint32_t nextOrdinal_ = 0;
  bool active_ = true;   // activeInHierarchy(), kept by Engine::syncActive
  uint32_t order_ = 0;   // depth-first position, renumbered when the hierarchy changes
  Transform transform_;
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
