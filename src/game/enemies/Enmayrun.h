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

}  // namespace game
