#include "engine/physics/BoxCollider2D.h"

#include <cmath>

namespace engine {

std::vector<Vec2> BoxCollider2D::outline() const {
  const float hx = std::fabs(size.x) * 0.5f, hy = std::fabs(size.y) * 0.5f;
  return {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
}

void BoxCollider2D::describe(TypeBuilder<BoxCollider2D>& t) {
  describeCollider(t);
  t.field("size", &BoxCollider2D::size);
  t.check([](BoxCollider2D& b) -> std::string {
    if (b.size.x < 0 || b.size.y < 0) return "size must not be negative";
    return {};
  });
}

}  // namespace engine
