#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/Handle.h"

namespace engine {
class Collider2D;
}

// The pairs of colliders that contact events are about, and the events.
namespace engine::physics {

enum class EventKind { TriggerEnter, TriggerExit, CollisionEnter };

// A pair of colliders by serial. Lists of keys are kept sorted.
struct PairKey {
  uint64_t a = 0, b = 0;  // collider serials, a < b
  bool trigger = false;
  auto operator<=>(const PairKey&) const = default;
};

struct Pair {
  Handle<Collider2D> a, b;
  bool announced = false;  // its enter was delivered
};

// A pair touching at the end of the last step.
struct Touch {
  PairKey key;
  Pair pair;
};

struct Event {
  EventKind kind;
  PairKey key;
  Handle<Collider2D> a, b;
};

inline bool contains(const std::vector<PairKey>& keys, const PairKey& key) {
  return std::binary_search(keys.begin(), keys.end(), key);
}

inline void sortUnique(std::vector<PairKey>& keys) {
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

// The touch of `key` in a list sorted by key, or null.
inline const Touch* findTouch(const std::vector<Touch>& touching, const PairKey& key) {
  auto it = std::lower_bound(touching.begin(), touching.end(), key,
                             [](const Touch& t, const PairKey& k) { return t.key < k; });
  return it != touching.end() && it->key == key ? &*it : nullptr;
}

}  // namespace engine::physics
