#pragma once
#include "engine/physics/Collider2D.h"

namespace engine {

// An open chain of line segments through `points` (local xy, plus `offset`).
// Box2D has no contact between two edges: an edge meets boxes only.
class EdgeCollider2D : public Collider2D {
  QUIVER_COMPONENT(EdgeCollider2D)

 public:
  std::vector<Vec2> points{{-0.5f, 0}, {0.5f, 0}};

  void outlineInto(std::vector<Vec2>& out) const override { out.assign(points.begin(), points.end()); }
  bool outlineEquals(const std::vector<Vec2>& outline) const override { return outline == points; }
  bool closedOutline() const override { return false; }

  static void describe(TypeBuilder<EdgeCollider2D>& t);
};

}  // namespace engine
