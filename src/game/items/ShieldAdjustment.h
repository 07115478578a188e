#pragma once
#include "engine/data/Fields.h"

namespace game {

// Switches its archer's shooting on 3 s after the archer starts.
class ShieldAdjustment : public engine::Component {
  QUIVER_COMPONENT(ShieldAdjustment)
 public:
  void start() override;
  void update() override {}
  static void describe(engine::TypeBuilder<ShieldAdjustment>& t);

 private:
  void enableScript();
};

}  // namespace game
