#pragma once
#include "engine/data/Fields.h"
#include "engine/physics/Rigidbody2D.h"

namespace game {

// What an enemy arrow does when its contact part touches something: it sticks
// in the player's archer and costs it hit points (more in the head), or sticks
// in a wall; either way its contact part is switched off 5 s later.
class AcheyControillEnamy : public engine::Component {
  QUIVER_COMPONENT(AcheyControillEnamy)
 public:
  void start() override;
  void onTriggerEnter2D(engine::Collider2D& other) override;

  static void describe(engine::TypeBuilder<AcheyControillEnamy>& t);

 private:
  void hitPlayerPart(engine::SceneObject& part, engine::SceneObject& arrowRoot, engine::Rigidbody2D& body);
  void stopLauncher(engine::SceneObject& arrowRoot);
  engine::Routine GetAchy(engine::Handle<engine::SceneObject> ob, engine::Vec2 vt);
  void DesTroid();

  engine::Handle<engine::Rigidbody2D> rb;
  engine::Handle<engine::SceneObject> parent;
};

}  // namespace game
