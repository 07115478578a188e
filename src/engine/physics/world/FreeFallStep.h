#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class FreeFallBody;
}

namespace engine::physics {

// Moves the live free-falling objects by one step, in world space, parents
// first (among equals in the order they joined): velocity += gravity × dt when
// they use gravity, then position += velocity × dt.
class FreeFallStep {
 public:
  void run(const std::map<uint64_t, Handle<FreeFallBody>>& freeFalls, float dt, Vec3 gravity);

 private:
  // Scratch of one run.
  std::vector<FreeFallBody*> order_;
  std::vector<std::pair<int, size_t>> keys_;
};

}  // namespace engine::physics
