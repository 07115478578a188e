/*
 * Moves bodies by physics: a coroutine sets a struck part's velocity one step later, and a plain
 * function pushes a body off centre.
 */
#include "game/Knockback.h"

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace game {

engine::Routine knockBack(engine::Handle<engine::SceneObject> ob, engine::Vec2 vt) {
  // The part may be destroyed during this wait, so the handle is resolved only afterwards.
  co_await engine::wait(0);
  engine::SceneObject* part = ob.get();
  if (!part) co_return;
  if (auto* body = part->getComponent<engine::Rigidbody2D>()) {
    // Squaring drops the sign: a vt.y of 6 or -6 both give 12.
    body->setVelocity(engine::Vec2(vt.x, vt.y * vt.y / 3));
  } else {
    engine::Rigidbody2D* added = engine::Rigidbody2D::ensureOn(*part);
    added->setVelocity(engine::Vec2(1, 1));
    added->setGravityScale(1);
    if (auto* box = part->getComponent<engine::BoxCollider2D>()) box->setEnabled(false);
  }
}

void pushAtRandomPoint(engine::Rigidbody2D& body, engine::Random& random, engine::Vec2 fx, engine::Vec2 fy,
                       float pointRange) {
  const float x = random.range(fx.x, fx.y);
  const float y = random.range(fy.x, fy.y);
  const float px = random.range(-pointRange, pointRange);
  const float py = random.range(-pointRange, pointRange);
  body.addForceAtPosition(engine::Vec2(x, y), engine::Vec2(px, py));
}

}  // namespace game
