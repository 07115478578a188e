#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace engine {

// Identity of a tracked thing: a slot index and that slot's generation.
// Index 0 means "none".
struct HandleId {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool operator==(const HandleId&) const = default;
  explicit operator bool() const { return index != 0; }
};

// Base of everything that handles may point at (scene objects, components).
// Registers itself in the slot table on construction; the slot is retired on
// destruction (or earlier, by retireHandle), after which handles test false.
class Tracked {
 public:
  Tracked();
  virtual ~Tracked();
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  HandleId handleId() const { return id_; }

  // What a handle may be cast to without asking the run-time type information.
  enum class Kind : uint8_t { Other, Object, Component };
  Kind trackedKind() const { return kind_; }

 protected:
  void retireHandle();
  Kind kind_ = Kind::Other;

 private:
  HandleId id_;
};

// The target of a live handle as T, or null. Scene objects and components are
// told apart by their kind and components by their type id (Component.h).
template <class T>
T* trackedCast(Tracked* t);

namespace detail {
Tracked* resolveHandle(HandleId id);
size_t liveHandleCount();
// How many handles have been retired so far: unchanged, every handle that
// resolved before still resolves.
uint64_t retiredHandleCount();
}  // namespace detail

// A weak reference to a scene object or a component. Never hold a raw pointer
// to another object across frames; hold one of these.
//
// One rule for what is on its way out:
// - destroy(object) takes the object and its subtree out of every search
//   (find, tags, children by name, visits) at once;
// - a handle keeps resolving to it until the end-of-frame removal, and tests
//   false from then on (a removed component's handle tests false at once);
// - in the frame between, SceneObject::isDestroyed() says so. Code that may
//   meet such a target in that frame tests it (engine/core/Singleton.h does
//   so for the game's "the one X" fields).
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* target) : id_(target ? static_cast<const Tracked*>(target)->handleId() : HandleId{}) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Handle(const Handle<U>& other) : Handle(other.get()) {}

  T* get() const {
    Tracked* t = detail::resolveHandle(id_);
    return t ? trackedCast<T>(t) : nullptr;
  }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* p = get();
    assert(p && "dereferencing a dead handle");
    return p;
  }
  T& operator*() const { return *operator->(); }
  HandleId id() const { return id_; }
  bool operator==(const Handle& o) const { return id_ == o.id_; }
  void reset() { id_ = {}; }

 private:
  HandleId id_;
};

}  // namespace engine
