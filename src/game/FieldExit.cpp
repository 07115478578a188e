/*
 * Tests an object's position against the field only when its world stamp has changed.
 */
#include "game/FieldExit.h"

#include "engine/core/Engine.h"
#include "game/FieldLimits.h"

namespace game {

void FieldExit::update() {
  const engine::Transform& t = object().transform();
  const uint64_t pose = t.worldStamp();
  if (pose == checkedPose_) return;  // still where it was inside
  if (FieldLimits::outside(t.position())) {
    engine().destroy(&object());
    return;
  }
  // Without limits outside() is always false, so that answer is not remembered.
  if (FieldLimits::instance) checkedPose_ = pose;
}

}  // namespace game
