#pragma once
#include "engine/data/Fields.h"

namespace game {

// A runner: charges along its own x axis to the archer, stands there for 4 s,
// runs on; wounded by the player's arrows until its damage reaches hPmax.
class Enmayrun : public engine::Component {
  QUIVER_COMPONENT(Enmayrun)
 public:
  float speed = 0;
  int hPmax = 1;
  engine::Handle<engine::SceneObject> amin;
  engine::Handle<engine::SceneObject> ax;
  int checkdie = 0;

  void start() override;
  void update() override;
  void Ondie();
  bool dead() const { return isdie; }

  static void describe(engine::TypeBuilder<Enmayrun>& t);

 private:
  void OnDestroi();

  float focere = 100;
  float focereposition = 1;
  bool isdie = false;
  float taget = 0;
  bool call = true;
  float time = 0;
};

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
