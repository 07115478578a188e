#pragma once
#include "engine/data/Fields.h"

namespace game {

// Lets an object drop: Shot gives it a body at rest, so gravity takes it.
class Player : public engine::Component {
  QUIVER_COMPONENT(Player)
 public:
  void Shot();
  static void describe(engine::TypeBuilder<Player>& t);
};

}  // namespace game
