/*
 * Computes a direction's signed angle from the arc cosine of its normalised x.
 */
#include "game/GameMath.h"

#include <algorithm>
#include <cmath>

namespace game {

float signedAngleTo(engine::Vec2 from, engine::Vec2 to) {
  const engine::Vec2 d = to - from;
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  if (length == 0) return 0;
  // Rounding could push the ratio past 1, where acos gives NaN.
  const float a = std::acos(std::clamp(d.x / length, -1.f, 1.f)) * engine::kRad2Deg;
  // From (0,0) to (0,-2): acos(0) is 90, so -90.
  return to.y < from.y ? -a : a;
}

}  // namespace game
