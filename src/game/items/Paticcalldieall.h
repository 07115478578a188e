#pragma once
#include "engine/data/Fields.h"

namespace game {

// The kill-all effect: plays its sound, rises to the left and is gone after 3 s.
class Paticcalldieall : public engine::Component {
  QUIVER_COMPONENT(Paticcalldieall)
 public:
  void start() override;
  void update() override;
  static void describe(engine::TypeBuilder<Paticcalldieall>&) {}
};

}  // namespace game
