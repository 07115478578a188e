/*
 * Keeps the per-type component lists and the tick list in hierarchy order while doing the work
 * lazily. join(), leave() and liveChanged() append an entry or set a flag; current() then drops
 * leavers, sorts and removes duplicates when a list is next read. The order comes from numbers
 * that renumberObjects() writes into the scene objects, once per hierarchy version.
 */
#include "engine/core/ComponentIndex.h"

#include <algorithm>

#include "engine/core/SceneObject.h"

namespace engine {

// The counter is shared by the whole process, so a type has the same number in each index, and
// lists_ can have null gaps for types this index was never asked for.
size_t ComponentIndex::nextListIndex() {
  static size_t count = 0;
  return count++;
}

ComponentIndex::List& ComponentIndex::listFor(size_t index, bool (*isType)(Component&)) {
  if (index >= lists_.size()) lists_.resize(index + 1);
  if (!lists_[index]) {
    auto list = std::make_unique<List>();
    list->isType = isType;
    // Objects are scanned in creation order, not hierarchy order, so the new list starts out
    // unsorted.
    for (auto& o : objects_)
      if (o->active_)
        for (auto& c : o->components_)
          if (!c->removed_ && isType(*c)) list->items.push_back(c.get());
    list->unsorted = true;
    lists_[index] = std::move(list);
  }
  return *lists_[index];
}

bool ComponentIndex::belongs(const List& list, const Component& c) {
  // The tick list goes by live_, so a disabled component leaves it; the typed lists below keep a
  // disabled component while its object is active.
  if (!list.isType) return c.live_ && c.ticks_;
  return !c.removed_ && c.object_->active_;
}

void ComponentIndex::dropLeavers(List& list) {
  if (!list.stale) return;
  list.stale = false;
  std::erase_if(list.items, [&](Component* c) { return !belongs(list, *c); });
}

void ComponentIndex::dropLeavers() {
  for (auto& list : lists_)
    if (list) dropLeavers(*list);
  dropLeavers(ticking_);
}

const std::vector<Component*>& ComponentIndex::current(List& list) {
  dropLeavers(list);
  // sortedAt starts at 0 and the version at 1, so a list's first read passes this test.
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

void ComponentIndex::join(Component& c) {
  for (auto& list : lists_)
    if (list && list->isType(c)) {
      list->items.push_back(&c);
      list->unsorted = true;
    }
}

void ComponentIndex::leave(Component& c) {
  // The entry stays in the list until a read or dropLeavers(), which must come before the
  // component is freed because belongs() reads through the pointer.
  for (auto& list : lists_)
    if (list && list->isType(c)) list->stale = true;
}

void ComponentIndex::liveChanged(Component& c, bool live) {
  if (!live) {
    ticking_.stale = true;
  } else if (c.ticks_) {
    ticking_.items.push_back(&c);
    ticking_.unsorted = true;
  }
}

void ComponentIndex::renumberObjects() {
  if (numberedAt_ == hierarchyVersion_) return;
  numberedAt_ = hierarchyVersion_;
  // Depth first: a root A with children B and C, followed by a root D, gets A 0, B 1, C 2, D 3.
  // Freeing objects leaves gaps but keeps the order, so it needs no new numbering.
  uint32_t next = 0;
  auto number = [&next](auto& self, SceneObject& o) -> void {
    o.order_ = next++;
    for (SceneObject* child : o.children_) self(self, *child);
  };
  for (SceneObject* r : roots_) number(number, *r);
}

std::vector<Component*>& ComponentIndex::takeScratch() {
  // The buffers sit behind unique_ptr, so growing scratch_ for a nested walk does not move one an
  // outer walk still refers to.
  if (scratchDepth_ == scratch_.size()) scratch_.push_back(std::make_unique<std::vector<Component*>>());
  return *scratch_[scratchDepth_++];
}

ComponentIndex::Scratch::Scratch(ComponentIndex& index) : items(index.takeScratch()), index_(index) { items.clear(); }

ComponentIndex::Scratch::~Scratch() {
  // The buffer keeps its capacity. Scratches must end in reverse order of their making, since the
  // depth is a plain counter.
  items.clear();
  --index_.scratchDepth_;
}

}  // namespace engine
