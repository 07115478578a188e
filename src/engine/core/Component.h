#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace engine {

class SceneObject;
class Engine;
class Collider2D;

// The identity of a component type: one constant object per type, so its
// address is the type id, fixed when the program is linked. Exact-type look-ups
// compare it; asking for a base class is answered once per concrete type and
// remembered (see componentCast).
struct ComponentType {
  const char* name;
  const std::type_info* info;
  uint32_t index = 0;      // dense number, given when the first one is added
  bool shared = false;     // also reported by a subclass that declares no type of its own
};

template <class T>
struct ComponentTypeOf {
  static inline ComponentType value{T::kTypeName, &typeid(T)};
};

// Declares a component's type: its name (used by the scene data and the state
// dump), its type id, and whether it has a frame tick of its own.
#define QUIVER_COMPONENT(Type)                                                                      \
 public:                                                                                            \
  static constexpr const char* kTypeName = #Type;                                                   \
  const char* typeName() const override { return kTypeName; }                                       \
  const ::engine::ComponentType& componentType() const override {                                   \
    return ::engine::ComponentTypeOf<Type>::value;                                                  \
  }                                                                                                 \
  bool hasUpdate() const override {                                                                 \
    return !std::is_same_v<decltype(&Type::update), void (::engine::Component::*)()>;               \
  }                                                                                                 \
                                                                                                    \
 private:

// Behaviour attached to a scene object. The engine calls, in this order of use:
// awake (creation), onEnable, start (once, before the first update), update
// every frame, the contact handlers, onDisable, onDestroy.
class Component : public Tracked {
 public:
  Component() { kind_ = Kind::Component; }
  ~Component() override;
  virtual const char* typeName() const = 0;
  virtual const ComponentType& componentType() const = 0;
  // Whether the type overrides update(); only those are kept in the tick list.
  virtual bool hasUpdate() const = 0;

  SceneObject& object() const { return *object_; }
  Engine& engine() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled, on an object active in the hierarchy, and neither removed nor destroyed.
  bool isLive() const { return live_; }
  bool started() const { return started_; }
  bool removed() const { return removed_; }

  // Delayed calls, by name, on game time. They run while the object is inactive
  // or the component disabled and end only with the object.
  void invoke(std::string name, float delaySeconds, std::function<void()> fn);
  template <class T>
  void invoke(std::string name, float delaySeconds, void (T::*method)()) {
    T* self = static_cast<T*>(this);
    invoke(std::move(name), delaySeconds, [self, method] { (self->*method)(); });
  }
  void cancelInvoke(std::string_view name);
  void cancelInvoke();  // every delayed call of this component
  bool isInvoking(std::string_view name) const;

  // Starts a timed sequence owned by this component: it runs at once up to its
  // first wait, and ends when this component's object is destroyed or deactivated.
  void startRoutine(Routine routine);
  void stopAllRoutines();

  // Engine calls. Game components override what they need.
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onTriggerEnter2D(Collider2D& /*other*/) {}
  virtual void onTriggerExit2D(Collider2D& /*other*/) {}
  virtual void onCollisionEnter2D(Collider2D& /*other*/) {}

 private:
  friend class SceneObject;
  friend class Engine;
  friend class ComponentIndex;
  void retire() { retireHandle(); }
  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;
  bool removed_ = false;
  bool destroyCalled_ = false;
  bool startQueued_ = false;
  bool ticks_ = false;
  uint32_t ordinal_ = 0;  // order among its object's components
};

namespace detail {
// Gives `type` its dense number when a component of it is first added.
void registerComponentType(ComponentType& type, const std::type_info& actual);

template <class T>
struct CastAnswers {
  // By dense type number: 0 not asked yet, 1 is a T, -1 is not.
  static inline std::vector<int8_t> byType;
};

// Whether `c` is a T, asking the run-time type information once per concrete type.
template <class T>
bool isA(Component& c) {
  const ComponentType& type = c.componentType();
  if (type.index == 0 || type.shared) return dynamic_cast<T*>(&c) != nullptr;
  auto& answers = CastAnswers<T>::byType;
  if (type.index >= answers.size()) answers.resize(type.index + 1, 0);
  int8_t& a = answers[type.index];
  if (a == 0) a = dynamic_cast<T*>(&c) ? 1 : -1;
  return a > 0;
}
}  // namespace detail

// `c` as a T, or null: a type-id comparison for the exact type, a remembered
// answer per concrete type for a base class.
template <class T>
T* componentCast(Component* c) {
  if (!c) return nullptr;
  if constexpr (std::is_same_v<T, Component> || std::is_same_v<T, const Component>) {
    return c;
  } else if constexpr (!std::is_base_of_v<Component, T>) {
    return dynamic_cast<T*>(c);  // an interface beside Component
  } else {
    if constexpr (requires { T::kTypeName; })
      if (&c->componentType() == &ComponentTypeOf<std::remove_const_t<T>>::value) return static_cast<T*>(c);
    return detail::isA<std::remove_const_t<T>>(*c) ? static_cast<T*>(c) : nullptr;
  }
}
template <class T>
const T* componentCast(const Component* c) {
  return componentCast<const T>(const_cast<Component*>(c));
}

template <class T>
T* trackedCast(Tracked* t) {
  if constexpr (std::is_base_of_v<Component, T>) {
    return t->trackedKind() == Tracked::Kind::Component ? componentCast<T>(static_cast<Component*>(t)) : nullptr;
  } else if constexpr (std::is_same_v<T, Tracked>) {
    return t;
  } else if constexpr (requires { T::kIsSceneObject; }) {
    return t->trackedKind() == Tracked::Kind::Object ? static_cast<T*>(t) : nullptr;
  } else {
    return dynamic_cast<T*>(t);
  }
}

}  // namespace engine
