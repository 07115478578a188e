#pragma once
#include "engine/data/Fields.h"

namespace game {

// An HP particle of a shot HP pickup: scatters, homes in on the archer and on
// arrival gives it 50 hit points and raises the bar.
class PaticalHp : public engine::Component {
  QUIVER_COMPONENT(PaticalHp)
 public:
  float speed = 8;

  void start() override;
  void update() override;

  static void describe(engine::TypeBuilder<PaticalHp>& t);

 private:
  void Stop();
  engine::Routine delay();

  engine::Vec2 taget{0, 0};
  bool move = false;
};

}  // namespace game
