/*
 * Handles the runner's contact with the archer: it takes hit points, kills the archer when none
 * are left, then notifies the item manager and shows a short-lived hit effect. Colliders without
 * the playerbody tag are ignored.
 */
#include "game/enemies/EnamyrunAcyack.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Loader.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/Knockback.h"
#include "game/items/Manageritem.h"
#include "game/match/GameKeys.h"
#include "game/match/Uimanager.h"
#include "game/player/Controil.h"

namespace game {

using engine::Vec2;
using engine::Vec3;

void EnamyrunAcyack::onCollisionEnter2D(engine::Collider2D& other) {
  engine::SceneObject& struck = other.object();
  if (!struck.compareTag(tags::playerbody)) return;
  engine::Log::info("DDDD");
  // The collider belongs to a body part, while the archer's component is looked up on the root
  // above it.
  if (Controil* archer = struck.root()->getComponent<Controil>()) {
    archer->checkDie -= 100;
    // An archer at 100 falls to exactly 0 and dies; one at 150 would go on with 50.
    if (archer->checkDie <= 0) {
      if (Uimanager* ui = Uimanager::instance) ui->startBarChange(-100);
      archer->OnDie();
      if (auto* body = struck.getComponent<engine::Rigidbody2D>())
        pushAtRandomPoint(*body, engine().random(), Vec2(-focere, focere), Vec2(-focere, focere), focereposition);
    }
  }
  const Vec3 at = object().transform().position();
  if (Manageritem* items = Manageritem::instance) items->CheckHp(Vec2(at.x, at.y));
  if (engine::SceneObject* effect = engine::instantiate(instanceefct, at, engine::Quat(1, 0, 0, 0)))
    engine().destroy(effect, 1);
}

void EnamyrunAcyack::describe(engine::TypeBuilder<EnamyrunAcyack>& t) {
  t.field("instanceefct", &EnamyrunAcyack::instanceefct);
  t.state("focere", &EnamyrunAcyack::focere).state("focereposition", &EnamyrunAcyack::focereposition);
}

}  // namespace game
