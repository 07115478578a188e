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

// The kill-all effect: plays its sound, rises to the left and is gone after 3 s.
class Paticcalldieall : public engine::Component {
  QUIVER_COMPONENT(Paticcalldieall)
 public:
  void start() override;
  void update() override;
  static void describe(engine::TypeBuilder<Paticcalldieall>&) {}
};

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
