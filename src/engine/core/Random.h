#pragma once
#include <cstdint>
#include <random>

namespace engine {

// The one seeded generator of a run. mt19937 is specified bit for bit by the
// standard, and the ranges are mapped here rather than by std distributions
// (whose output differs between library builds), so a seed repeats everywhere.
class Random {
 public:
  explicit Random(uint32_t seed = 1) : gen_(seed) {}
  void seed(uint32_t s) { gen_.seed(s); }
  // A whole number in [lo, hi); an empty range gives lo.
  int range(int lo, int hi);
  // A real in [lo, hi], both ends possible; reversed bounds are taken as [hi, lo].
  float range(float lo, float hi);
  float value() { return range(0.f, 1.f); }

 private:
  std::mt19937 gen_;
};

}  // namespace engine
