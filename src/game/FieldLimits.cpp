/*
 * Tests positions against the scene's field edges and destroys objects found outside, skipping
 * those whose world stamp is unchanged.
 */
#include "game/FieldLimits.h"

#include "engine/core/Engine.h"

namespace game {

bool FieldLimits::outside(engine::Vec3 p) {
  const FieldLimits* limits = instance;
  // Strict comparisons: a point exactly on an edge is still inside, and there is no upper limit.
  return limits && (p.y < limits->bottom || p.x < limits->left || p.x > limits->right);
}

void FieldLimits::describe(engine::TypeBuilder<FieldLimits>& t) {
  t.field("left", &FieldLimits::left).field("right", &FieldLimits::right).field("bottom", &FieldLimits::bottom);
}

void FieldExit::update() {
  const engine::Transform& t = object().transform();
  const uint64_t pose = t.worldStamp();
  if (pose == checkedPose_) return;  // still where it was inside
  if (FieldLimits::outside(t.position())) {
    engine().destroy(&object());
    return;
  }
  // Without limits nothing was really tested, so the pose stays unchecked until limits exist.
  if (FieldLimits::instance) checkedPose_ = pose;
}

}  // namespace game
