#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace engine {

class SceneObject;
class Engine;
class Collider2D;

// Declares a component's type name, used by the scene data and the state dump.
#define QUIVER_COMPONENT(Type)                                   \
 public:                                                         \
  static constexpr const char* kTypeName = #Type;                \
  const char* typeName() const override { return kTypeName; }    \
                                                                 \
 private:

// Behaviour attached to a scene object. The engine calls, in this order of use:
// awake (creation), onEnable, start (once, before the first update), update
// every frame, the contact handlers, onDisable, onDestroy.
class Component : public Tracked {
 public:
  ~Component() override;
  virtual const char* typeName() const = 0;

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
  void retire() { retireHandle(); }
  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;
  bool removed_ = false;
  bool destroyCalled_ = false;
  bool startQueued_ = false;
};

}  // namespace engine
