#pragma once
#include "engine/core/Math.h"

namespace game {

// The signed angle in degrees, in (-180, 180], of the direction from `from` to
// `to`: its unsigned angle with +x, negative when `to` lies below `from`. No
// direction (the same point twice) gives 0 rather than a NaN.
float signedAngleTo(engine::Vec2 from, engine::Vec2 to);

}  // namespace game
