#pragma once
#include "engine/physics/Collider2D.h"

namespace engine {

// A rectangle of `size` centred on `offset` in the object's local xy plane.
class BoxCollider2D : public Collider2D {
  QUIVER_COMPONENT(BoxCollider2D)

 public:
  Vec2 size{1, 1};

  void outlineInto(std::vector<Vec2>& out) const override;
  bool outlineEquals(const std::vector<Vec2>& outline) const override;
  bool closedOutline() const override { return true; }

  static void describe(TypeBuilder<BoxCollider2D>& t);
};

}  // namespace engine
