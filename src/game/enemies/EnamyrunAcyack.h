#pragma once
#include "engine/data/Fields.h"

namespace game {

// The runner's attacking part: each solid contact with the archer's body costs 100 hit points.
class EnamyrunAcyack : public engine::Component {
  QUIVER_COMPONENT(EnamyrunAcyack)
 public:
  engine::TemplateRef instanceefct;

  void start() override {}
  void onCollisionEnter2D(engine::Collider2D& other) override;
  // The attacking part is a trigger in the shipped runner, so that nothing on
  // its way (a ground piece, a corpse) holds it back: its contacts count alike.
  void onTriggerEnter2D(engine::Collider2D& other) override { onCollisionEnter2D(other); }

  static void describe(engine::TypeBuilder<EnamyrunAcyack>& t);

 private:
  float focere = 5000;
  float focereposition = 1;
};

}  // namespace game
