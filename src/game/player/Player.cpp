/*
 * Shot zeroes the velocity of the body ensureOn returns, so calling it again halts the object.
 */
#include "game/player/Player.h"

#include "engine/physics/Rigidbody2D.h"

namespace game {

void Player::Shot() {
  auto* body = engine::Rigidbody2D::ensureOn(object());
  body->setVelocity({0, 0});
}

void Player::describe(engine::TypeBuilder<Player>& t) { t.op("Shot", &Player::Shot); }

}  // namespace game
