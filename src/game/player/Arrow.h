#pragma once
#include "engine/data/Fields.h"

namespace game {

// Keeps a flying arrow pointing along its flight while inshot is set.
class Arrow : public engine::Component {
  QUIVER_COMPONENT(Arrow)
 public:
  bool inshot = false;

  void update() override;
  static void describe(engine::TypeBuilder<Arrow>& t);
};

}  // namespace game
