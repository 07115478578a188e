#pragma once
#include "engine/data/Fields.h"

namespace game {

// On an enemy's hand: once the hand has cleared the body, it collides solidly.
class EnamyHandCheck : public engine::Component {
  QUIVER_COMPONENT(EnamyHandCheck)
 public:
  void onTriggerExit2D(engine::Collider2D& other) override;
  static void describe(engine::TypeBuilder<EnamyHandCheck>&) {}
};

}  // namespace game
