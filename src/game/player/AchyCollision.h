#pragma once
#include "engine/data/Fields.h"
#include "engine/physics/Rigidbody2D.h"

namespace game {

// What a player arrow does when its contact part touches something: it wounds
// and kills enemy archers and knocks struck parts away, sticks in walls and
// stops turning at shields. Every such contact removes the arrow 3 s later.
class AchyCollision : public engine::Component {
  QUIVER_COMPONENT(AchyCollision)
 public:
  bool dieAll = false;
  engine::TemplateRef headShotImg;

  void start() override;
  void onTriggerEnter2D(engine::Collider2D& other) override;

  void DestroiArchy();
  // Throws a struck part: up or level at the arrow's horizontal speed.
  engine::Routine GetAchy(engine::Handle<engine::SceneObject> ob, engine::Vec2 vt);

  static void describe(engine::TypeBuilder<AchyCollision>& t);

 private:
  void hitEnemyPart(engine::SceneObject& part, engine::SceneObject& arrowRoot, engine::Rigidbody2D& body);
  void hitRunner(engine::SceneObject& part, engine::SceneObject& arrowRoot, engine::Rigidbody2D* body);
  void knock(engine::SceneObject& part, const engine::Rigidbody2D& body);
  void endFlight(engine::SceneObject& arrowRoot);

  engine::Handle<engine::Rigidbody2D> rb;
  engine::Handle<engine::SceneObject> parent;
};

}  // namespace game
