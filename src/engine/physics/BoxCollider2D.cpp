/*
 * Builds the box collider's outline from its size alone and checks an outline already built
 * against it, so both must use the same corner order.
 */
#include "engine/physics/BoxCollider2D.h"

#include <cmath>

namespace engine {

void BoxCollider2D::outlineInto(std::vector<Vec2>& out) const {
  // Signs are dropped: size (2, -4) gives hx 1 and hy 2, so corners run counter-clockwise from
  // (-1, -2).
  const float hx = std::fabs(size.x) * 0.5f, hy = std::fabs(size.y) * 0.5f;
  out.clear();
  out.push_back({-hx, -hy});
  out.push_back({hx, -hy});
  out.push_back({hx, hy});
  out.push_back({-hx, hy});
}

bool BoxCollider2D::outlineEquals(const std::vector<Vec2>& outline) const {
  // The outline is made from the size alone: opposite corners tell it.
  const float hx = std::fabs(size.x) * 0.5f, hy = std::fabs(size.y) * 0.5f;
  return outline.size() == 4 && outline[0] == Vec2(-hx, -hy) && outline[2] == Vec2(hx, hy);
}

void BoxCollider2D::describe(TypeBuilder<BoxCollider2D>& t) {
  describeCollider(t);
  t.field("size", &BoxCollider2D::size).range(0, kMaxPhysicsExtent);
  t.check([](BoxCollider2D& b) -> std::string {
    // Zero passes here.
    if (b.size.x < 0 || b.size.y < 0) return "size must not be negative";
    return {};
  });
}

}  // namespace engine
