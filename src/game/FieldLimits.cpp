/*
 * Answers whether a point has left the field and moves falling objects to another sorting layer,
 * both through the shared instance.
 */
#include "game/FieldLimits.h"

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace game {

bool FieldLimits::outside(engine::Vec3 p) {
  const FieldLimits* limits = instance;
  return limits && (p.y < limits->bottom || p.x < limits->left || p.x > limits->right);
}

void FieldLimits::fallBehindGround(engine::SceneObject& object) {
  const FieldLimits* limits = instance;
  if (!limits) return;
  object.forEachComponent<engine::Renderer>([&](engine::Renderer& r) {
    // A second pass would fold the layer in again: with fallLayer -1, order 2005 would become
    // 1005.
    if (r.sortingLayer == limits->fallLayer) return;  // already falling
    // Layer 2, order 5 becomes 2005 and stays above layer 1, order 7, at 1007.
    r.orderInLayer = r.sortingLayer * 1000 + r.orderInLayer;  // layers kept apart inside the new one
    r.sortingLayer = limits->fallLayer;
  });
  for (size_t i = 0; i < object.childCount(); ++i) fallBehindGround(*object.child(i));
}

void FieldLimits::describe(engine::TypeBuilder<FieldLimits>& t) {
  t.field("left", &FieldLimits::left)
      .field("right", &FieldLimits::right)
      .field("bottom", &FieldLimits::bottom)
      .field("fallLayer", &FieldLimits::fallLayer);
}

}  // namespace game
