/*
 * Points the arrow along its velocity on each update while inshot is set, keeping the last angle
 * when it has no body or stands still.
 */
#include "game/player/Arrow.h"

#include "engine/physics/Rigidbody2D.h"

namespace game {

void Arrow::update() {
  if (!inshot) return;
  auto* body = object().getComponent<engine::Rigidbody2D>();
  if (!body) return;
  const engine::Vec2 v = body->velocity();
  if (v.x == 0 && v.y == 0) return;
  object().transform().lookRotation(engine::Vec3(v.x, v.y, 0), engine::Vec3(0, 1, 0));
}

void Arrow::describe(engine::TypeBuilder<Arrow>& t) { t.field("inshot", &Arrow::inshot); }

}  // namespace game
