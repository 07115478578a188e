#pragma once
#include "engine/data/Fields.h"
#include "engine/physics/Rigidbody2D.h"

namespace game {

// A launch computed for a target and an apex height.
struct LaunchData {
  engine::Vec3 initialVelocity;
  float timeToTarget;
  LaunchData(engine::Vec3 initialVelocity, float timeToTarget)
      : initialVelocity(initialVelocity), timeToTarget(timeToTarget) {}
};

// An enemy arrow: draws its next target and apex height, reports where the
// archer should aim, launches along the computed arc, turns along its flight
// and removes itself once it falls below the field.
class BallLauncher : public engine::Component {
  QUIVER_COMPONENT(BallLauncher)
 public:
  engine::Handle<engine::Rigidbody2D> ball;
  engine::Vec2 target{0, 0};
  float h = 25;
  float gravity = -18;
  bool debugPath = false;
  bool inshow = false;

  void start() override;
  void update() override;

  void Launch();
  // Draws a fresh target and apex height; the point a tenth of the way along
  // the predicted flight, for the archer to turn its bow towards.
  engine::Vec2 GetPosition();
  // The size of the last drawn shot: |h| + |target x|.
  float GetData() const;

  static void describe(engine::TypeBuilder<BallLauncher>& t);

 private:
  // The launch from the ball's current position. The whole displacement,
  // vertical part included, is divided by the flight time before the climb is
  // added, so the target's height counts twice (the enemies' arcs rely on it).
  LaunchData CalculateLaunchData() const;
  void DrawPath();
  engine::Vec2 launchPoint() const;

  float tagetCheck = 0;
  float distin = 0;
};

}  // namespace game
