/*
 * Maps raw 32-bit draws onto integer and float ranges; an empty integer range uses up no draw.
 */
#include "engine/core/Random.h"

#include <algorithm>

namespace engine {

int Random::range(int lo, int hi) {
  if (hi <= lo) return lo;
  // Widened first, since hi - lo can overflow int.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
  // Rejection keeps every value equally likely.
  const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
  uint64_t x;
  // For a span of 10 the limit is 4294967290, so the top 6 raw values are redrawn.
  do {
    x = gen_();
  } while (x >= limit);
  return static_cast<int>(lo + static_cast<int64_t>(x % span));
}

float Random::range(float lo, float hi) {
  if (hi < lo) std::swap(lo, hi);
  const double u = static_cast<double>(gen_()) / static_cast<double>(std::mt19937::max());
  const double v = lo + u * (static_cast<double>(hi) - lo);
  return std::clamp(static_cast<float>(v), lo, hi);
}

}  // namespace engine
