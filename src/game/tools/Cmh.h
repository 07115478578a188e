#pragma once
#include <string>

#include "engine/data/Fields.h"

namespace game {

// Saves pictures of the screen: one at once when recording is switched on,
// then one every 2 s of game time while it stays on, named by frame count.
class Cmh : public engine::Component {
  QUIVER_COMPONENT(Cmh)
 public:
  std::string folder = "ScreenshotFolder";
  int frameRate = 1;
  bool snap = false;

  void start() override;
  void update() override;

  void sC();
  void stop();

  // "<folder>/0007 shot.png": the frame count with at least four digits.
  static std::string fileName(const std::string& folder, uint64_t frame);

  static void describe(engine::TypeBuilder<Cmh>& t);

 private:
  void capture();
  float timecheck = 0;
};

}  // namespace game
