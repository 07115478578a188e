#include "game/FieldLimits.h"

namespace game {

bool FieldLimits::outside(engine::Vec3 p) {
  const FieldLimits* limits = instance;
  return limits && (p.y < limits->bottom || p.x < limits->left || p.x > limits->right);
}

void FieldLimits::describe(engine::TypeBuilder<FieldLimits>& t) {
  t.field("left", &FieldLimits::left).field("right", &FieldLimits::right).field("bottom", &FieldLimits::bottom);
}

}  // namespace game
