/*
 * Arms a one-shot timer at start and looks for the EnamyShoot on its own object only when that
 * fires, doing nothing if there is none.
 */
#include "game/items/ShieldAdjustment.h"

#include "engine/core/Engine.h"
#include "game/enemies/EnamyShoot.h"

namespace game {

void ShieldAdjustment::start() { invoke("enableScript", 3, &ShieldAdjustment::enableScript); }

void ShieldAdjustment::enableScript() {
  if (auto* shooter = object().getComponent<EnamyShoot>()) shooter->setEnabled(true);
}

void ShieldAdjustment::describe(engine::TypeBuilder<ShieldAdjustment>& t) {
  t.op("enableScript", &ShieldAdjustment::enableScript);
}

}  // namespace game
