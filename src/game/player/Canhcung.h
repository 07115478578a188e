#pragma once
#include <vector>

#include "engine/data/Fields.h"
#include "engine/render/LineRenderer.h"

namespace game {

// A bowstring: a line strip through three points of the bow that follows them
// every frame while enabled.
class Canhcung : public engine::Component {
  QUIVER_COMPONENT(Canhcung)
 public:
  engine::Color c1{1, 235 / 255.f, 4 / 255.f, 1};
  engine::Color c2{1, 0, 0, 1};
  int lengthOfLineRenderer = 3;
  engine::Handle<engine::SceneObject> taget;
  engine::Handle<engine::SceneObject> taget2;
  engine::Handle<engine::SceneObject> tagetdich;
  engine::Handle<engine::LineRenderer> lineRenderer;

  void start() override;
  void update() override;
  static void describe(engine::TypeBuilder<Canhcung>& t);

 private:
  std::vector<engine::Vec3> points;
};

}  // namespace game
