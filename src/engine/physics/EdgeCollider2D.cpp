/*
 * Describes the edge collider's data: the shared collider fields, its points and their least
 * count.
 */
#include "engine/physics/EdgeCollider2D.h"

namespace engine {

void EdgeCollider2D::describe(TypeBuilder<EdgeCollider2D>& t) {
  describeCollider(t);
  t.field("points", &EdgeCollider2D::points).range(-kMaxPhysicsExtent, kMaxPhysicsExtent);
  t.check([](EdgeCollider2D& e) -> std::string {
    // Two points make one segment.
    if (e.points.size() < 2) return "points needs at least 2 points";
    return {};
  });
}

}  // namespace engine
