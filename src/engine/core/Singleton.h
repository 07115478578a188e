#pragma once
// "The one X" of a game: a static field its own component sets (`instance =
// this`), read under the rule of Handle.h. It tests false from the moment its
// component's object is destroyed (as searches lose it), not at the end of the
// frame, so nothing acts on a component that is on its way out; and it never
// dangles after the removal.
#include <cassert>
#include <cstddef>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"

namespace engine {

template <class T>
class Singleton {
 public:
  Singleton() = default;
  Singleton(std::nullptr_t) {}
  Singleton& operator=(T* c) {
    handle_ = Handle<T>(c);
    return *this;
  }
  Singleton& operator=(std::nullptr_t) {
    handle_.reset();
    return *this;
  }

  T* get() const {
    T* c = handle_.get();
    return c && !c->removed() && !c->object().isDestroyed() ? c : nullptr;
  }
  operator T*() const { return get(); }
  T* operator->() const {
    T* c = get();
    assert(c && "using a singleton that is gone");
    return c;
  }

 private:
  Handle<T> handle_;
};

}  // namespace engine
