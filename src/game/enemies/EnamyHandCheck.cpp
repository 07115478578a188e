/*
 * Turns this object's own collider from a trigger into a solid one once a collider named
 * names::Body leaves it.
 */
#include "game/enemies/EnamyHandCheck.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "game/match/GameKeys.h"

namespace game {

void EnamyHandCheck::onTriggerExit2D(engine::Collider2D& other) {
  if (other.object().name() != names::Body) return;
  if (auto* own = object().getComponent<engine::Collider2D>()) own->setTrigger(false);
}

}  // namespace game
