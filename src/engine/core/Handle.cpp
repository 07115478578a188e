/*
 * Keeps the process-wide slot table that turns a handle's index and generation into a pointer.
 * Constructing a Tracked claims a slot, retiring it empties the slot and raises its generation,
 * and a lookup whose generation differs gives null, so reusing a slot doesn't revive older
 * handles.
 */
#include "engine/core/Handle.h"

#include <vector>

namespace engine {
namespace {
struct Slot {
  Tracked* ptr = nullptr;
  uint32_t generation = 1;
};
struct SlotTable {
  std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 is "none"
  std::vector<uint32_t> freeList;
  size_t live = 0;
  uint64_t retired = 0;
};
SlotTable& table() {
  static SlotTable t;
  return t;
}
}  // namespace

Tracked::Tracked() {
  auto& t = table();
  uint32_t index;
  if (!t.freeList.empty()) {
    index = t.freeList.back();
    t.freeList.pop_back();
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  t.slots[index].ptr = this;
  id_ = {index, t.slots[index].generation};
  ++t.live;
}

Tracked::~Tracked() { retireHandle(); }

void Tracked::retireHandle() {
  if (!id_) return;
  auto& t = table();
  Slot& s = t.slots[id_.index];
  if (s.ptr == this && s.generation == id_.generation) {
    s.ptr = nullptr;
    // A handle {5, 1} stops matching once slot 5 moves to generation 2, even after another object
    // takes the slot.
    ++s.generation;
    t.freeList.push_back(id_.index);
    --t.live;
    ++t.retired;
  }
  // With the id cleared, the destructor's call after an early retirement returns at once.
  id_ = {};
}

namespace detail {
Tracked* resolveHandle(HandleId id) {
  if (!id) return nullptr;
  auto& t = table();
  if (id.index >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[id.index];
  return s.generation == id.generation ? s.ptr : nullptr;
}
size_t liveHandleCount() { return table().live; }
uint64_t retiredHandleCount() { return table().retired; }
}  // namespace detail

}  // namespace engine
