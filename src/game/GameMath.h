#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/core/Math.h"

namespace game {

// The signed angle in degrees, in (-180, 180], of the direction from `from` to
// `to`: its unsigned angle with +x, negative when `to` lies below `from`. No
// direction (the same point twice) gives 0 rather than a NaN.
float signedAngleTo(engine::Vec2 from, engine::Vec2 to);

// `value` + `change` worked out in 64 bits and held to the range a stored
// number has, so a read-modify-write of the store never wraps.
inline int saturatedSum(int value, int64_t change) {
  const int64_t sum = static_cast<int64_t>(value) + change;
  return static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                              std::numeric_limits<int32_t>::max()));
}

}  // namespace game
