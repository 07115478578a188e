#pragma once
#include "engine/data/Fields.h"

namespace game {

// Marks an enemy's hand; it has no behaviour of its own.
class CheckHandEnamy : public engine::Component {
  QUIVER_COMPONENT(CheckHandEnamy)
 public:
  void start() override {}
  void update() override {}
  static void describe(engine::TypeBuilder<CheckHandEnamy>&) {}
};

}  // namespace game
