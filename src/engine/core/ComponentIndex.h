#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class SceneObject;

// The lists of components the engine keeps current instead of scanning the
// scene: for each type asked for, the components of that type on objects
// active in the hierarchy; and the tick list, of live components that have an
// update. Each is in hierarchy order (depth first, siblings in order, an
// object's components in the order added). Joiners are appended and the list
// is sorted on its next read; leavers are dropped on the next read or by
// dropLeavers(), before their memory goes.
class ComponentIndex {
 public:
  // The engine's objects in creation order and its roots, read, never changed.
  ComponentIndex(const std::vector<std::unique_ptr<SceneObject>>& objects, const std::vector<SceneObject*>& roots)
      : objects_(objects), roots_(roots) {}
  ComponentIndex(const ComponentIndex&) = delete;
  ComponentIndex& operator=(const ComponentIndex&) = delete;

  // The components that are a T on active objects; the list is made the first
  // time it is asked for. Good until the next change of the index.
  template <class T>
  const std::vector<Component*>& active() {
    return current(listFor(listIndexOf<T>(), &detail::isA<T>));
  }
  // The live components whose type has an update.
  const std::vector<Component*>& ticking() { return current(ticking_); }

  // An object was made or moved in the hierarchy: the order is taken again.
  void hierarchyChanged() { ++hierarchyVersion_; }
  // `c` is on an object that became active, or was added to an active one.
  void join(Component& c);
  // `c` was removed, or its object switched off or destroyed.
  void leave(Component& c);
  // `c` became live or stopped being live (the tick list).
  void liveChanged(Component& c, bool live);
  // Every list lets go of its leavers now (their memory is about to go).
  void dropLeavers();

  // A buffer for a walk over a copy of a list, one per nesting depth, kept
  // between frames so that a walk makes no allocation; empty on both ends.
  class Scratch {
   public:
    explicit Scratch(ComponentIndex& index);
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::vector<Component*>& items;

   private:
    ComponentIndex& index_;
  };

 private:
  struct List {
    bool (*isType)(Component&) = nullptr;  // null: the tick list
    std::vector<Component*> items;
    bool unsorted = false, stale = false;
    uint64_t sortedAt = 0;  // hierarchy version the order was taken at
  };
  static size_t nextListIndex();
  template <class T>
  static size_t listIndexOf() {
    static const size_t index = nextListIndex();
    return index;
  }
  List& listFor(size_t index, bool (*isType)(Component&));
  const std::vector<Component*>& current(List& list);
  static bool belongs(const List& list, const Component& c);
  static void dropLeavers(List& list);
  void renumberObjects();
  std::vector<Component*>& takeScratch();

  const std::vector<std::unique_ptr<SceneObject>>& objects_;
  const std::vector<SceneObject*>& roots_;
  std::vector<std::unique_ptr<List>> lists_;  // by listIndexOf<T>()
  List ticking_;
  std::vector<Component*> mergeScratch_;  // current()'s merge, kept between reads
  std::vector<std::unique_ptr<std::vector<Component*>>> scratch_;
  size_t scratchDepth_ = 0;
  uint64_t hierarchyVersion_ = 1;  // goes up when an object is made or moved
  uint64_t numberedAt_ = 0;        // the version objects' order numbers were given at
};

}  // namespace engine
