#pragma once
#include "engine/data/Fields.h"
#include "engine/render/ui/Text.h"

namespace game {

// The first scene: asks for consent to personalised advertising on the first
// run, then loads the game scene 5 s after the way on is taken.
class loadMenu : public engine::Component {
  QUIVER_COMPONENT(loadMenu)
 public:
  engine::Handle<engine::SceneObject> Policy;
  engine::Handle<engine::SceneObject> Loading;
  engine::Handle<engine::SceneObject> b1__;
  engine::Handle<engine::SceneObject> b2__;
  engine::Handle<engine::SceneObject> b3__;
  engine::Handle<engine::Text> text123;

  void start() override;

  void LoadAdterFewSec();
  void AcceptButon();
  void AcceptButonPlay();
  void CrossButton();
  void LearnMore();

  static void describe(engine::TypeBuilder<loadMenu>& t);
};

}  // namespace game
