#pragma once
#include <vector>

#include "engine/data/Fields.h"

namespace game {

// The aim guide: while the player draws, a dotted arc shows the path the
// nocked arrow would fly if released now, stepped exactly as the physics
// steps it (the same launch point, speed and gravity as the shot), ending where
// it meets the ground or leaves the camera's view. In the frame of a release it
// shows the shot's own arc, then it hides. Shown only while the saved key
// "AimGuide" is 1 (the settings panel's switch).
class AimGuide : public engine::Component {
  QUIVER_COMPONENT(AimGuide)
 public:
  static inline AimGuide* instance = nullptr;

  float groundHeight = -2.2f;  // world y of the ground's top
  int stepsPerDot = 3;         // physics steps between two dots
  int maxDots = 40;
  float dotSize = 0.09f;       // world units
  engine::Color color{1, 1, 1, 0.8f};
  engine::Handle<engine::SceneObject> switchOn;   // the settings switch's "on" picture
  engine::Handle<engine::SceneObject> switchOff;  // and its "off" picture

  void awake() override;
  void start() override;
  void onDestroy() override;

  // The arc of an arrow leaving `from` at `velocity` (world units a second),
  // shown if the guide is switched on.
  void show(engine::Vec3 from, engine::Vec2 velocity);
  void hide();
  bool shown() const { return shown_; }
  // The arc last shown: the arrow's position after each physics step, up to
  // the first below the ground or outside the view.
  const std::vector<engine::Vec2>& path() const { return path_; }

  // The settings panel's switch: flips "AimGuide" between 0 and 1 and saves.
  void SwitchAimGuide();
  static bool enabled();

  static void describe(engine::TypeBuilder<AimGuide>& t);

 private:
  void showSwitch();
  std::vector<engine::Handle<engine::SceneObject>> dots_;
  std::vector<engine::Vec2> path_;
  bool shown_ = false;
};

}  // namespace game
