/*
 * Computes and flies the ballistic arc of an enemy arrow. GetPosition draws a target and an apex
 * height and returns a point to aim at; a later Launch reads the same target and h, frees the
 * arrow from its parent and gives it the computed velocity. CalculateLaunchData works from the
 * arrow's position at the time of the call, so the arc takes account of any movement in between.
 * Once Launch has set inshow, update turns the arrow along its velocity.
 */
#include "game/enemies/BallLauncher.h"

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/LineRenderer.h"

namespace game {

using engine::Vec2;
using engine::Vec3;

namespace {

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void BallLauncher::start() {
  ball = object().getComponent<engine::Rigidbody2D>();
  if (engine::Rigidbody2D* body = ball.get()) body->setGravityScale(0);
}

void BallLauncher::update() {
  if (inshow)
    if (engine::Rigidbody2D* body = ball.get()) {
      const Vec2 v = body->velocity();
      object().transform().lookRotation(Vec3(v.x, v.y, 0), Vec3(0, 1, 0));
    }
  if (object().transform().position().y < -2) engine().destroy(&object());
}

Vec2 BallLauncher::launchPoint() const {
  const engine::Rigidbody2D* body = ball.get();
  const Vec3 p = body ? body->object().transform().position() : object().transform().position();
  return {p.x, p.y};
}

LaunchData BallLauncher::CalculateLaunchData() const {
  const Vec2 b = launchPoint();
  const float g = gravity;
  const Vec3 d(target.x - b.x, target.y - b.y, 0);
  // h is measured up from the launch point, and the fall is timed to half a unit below the target.
  // From (8, 2.5) to (0, 0) with h 1 and gravity -18: dy = -3, tUp = 1/3, tDown = 2/3, time = 1
  // and vUp = 6, so v = (-8, -2.5 + 6) = (-8, 3.5).
  const float dy = (target.y - 0.5f) - b.y;
  const float tUp = std::sqrt(-2 * h / g);
  const float tDown = std::sqrt(2 * (dy - h) / g);
  const float time = tUp + tDown;
  const float vUp = std::sqrt(-2 * g * h);
  // The climb has to oppose gravity: a negative g gives s = -1 and so an upward vUp.
  const float s = g >= 0 ? 1.f : -1.f;
  const Vec3 v = d / time + Vec3(0, vUp, 0) * -s;
  // Outside the arcs the formula allows (an apex below the aim, a positive
  // gravity with a positive height, no flight time) nothing undefined may
  // reach the physics or the archer's aim: such a shot has no speed.
  if (!finite(v) || !std::isfinite(time)) {
    engine::Log::warning("BallLauncher on " + object().path() + ": no arc reaches (" + std::to_string(target.x) +
                         ", " + std::to_string(target.y) + ") with h " + std::to_string(h) + " and gravity " +
                         std::to_string(g) + "; the shot has no speed");
    return LaunchData(Vec3(0, 0, 0), 0);
  }
  return LaunchData(v, time);
}

void BallLauncher::Launch() {
  object().setParent(nullptr, true);
  engine::Rigidbody2D* body = ball.get();
  if (!body) return;
  // The arc is worked out with this component's gravity, so the physics must fall at the same rate
  // or the arrow would leave it.
  engine::PhysicsSystem::of(engine()).setFreeFallGravity(Vec3(0, gravity, 0));
  body->setGravityScale(1);
  const LaunchData data = CalculateLaunchData();
  body->setVelocity(Vec2(data.initialVelocity.x, data.initialVelocity.y));
  inshow = true;
}

Vec2 BallLauncher::GetPosition() {
  engine::Random& random = engine().random();
  const int r = random.range(0, 4);
  const float x = r > 1 ? random.range(-7.f, 2.5f) : static_cast<float>(random.range(-3, 0));
  distin = x;
  target = Vec2(x, 0);
  h = random.range(0.5f, 5.f);
  const LaunchData data = CalculateLaunchData();
  const Vec2 b = launchPoint();
  // With the numbers worked through in CalculateLaunchData, t = 0.1 gives (8 - 0.8, 2.5 + 0.35 -
  // 0.09) = (7.2, 2.76). When there is no arc the time is 0 and the launch point itself comes
  // back.
  const float t = 0.1f * data.timeToTarget;
  const Vec3 v = data.initialVelocity;
  return b + Vec2(v.x * t, v.y * t + gravity * t * t / 2);
}

float BallLauncher::GetData() const { return std::fabs(h) + std::fabs(distin); }

void BallLauncher::DrawPath() {
  // A development aid: the predicted flight as ten segments on a line strip of
  // this object, if it has one.
  auto* line = object().getComponent<engine::LineRenderer>();
  if (!line) return;
  const LaunchData data = CalculateLaunchData();
  const Vec2 b = launchPoint();
  line->setColor(engine::Color{0, 1, 0, 1});
  line->setPositionCount(11);
  for (int i = 0; i <= 10; ++i) {
    const float t = data.timeToTarget * static_cast<float>(i) / 10;
    const Vec3 v = data.initialVelocity;
    line->setPosition(i, Vec3(b.x + v.x * t, b.y + v.y * t + gravity * t * t / 2, 0));
  }
}

void BallLauncher::describe(engine::TypeBuilder<BallLauncher>& t) {
  t.field("ball", &BallLauncher::ball)
      .field("target", &BallLauncher::target)
      .field("h", &BallLauncher::h)
      .field("gravity", &BallLauncher::gravity)
      .field("debugPath", &BallLauncher::debugPath)
      .field("inshow", &BallLauncher::inshow);
  t.state("tagetCheck", &BallLauncher::tagetCheck).state("distin", &BallLauncher::distin);
  t.op("Launch", &BallLauncher::Launch).op("DrawPath", &BallLauncher::DrawPath);
}

}  // namespace game
