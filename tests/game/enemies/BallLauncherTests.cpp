/*
 * Checks an enemy arrow's flight from the choice of a target to its removal below the field. Each
 * test hangs an arrow with arrowAt, then sets target and h by hand or lets GetPosition draw them,
 * and calls Launch, which turns them into a velocity. The expected numbers come from the ballistic
 * formula worked out in the tests, under a downward pull of 18. The remaining tests cover the
 * launcher's per-frame work, which turns the arrow along its path and destroys it when it drops
 * too low.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GameFixture.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/enemies/BallLauncher.h"

using namespace engine;
using game::BallLauncher;

namespace {

// An enemy arrow hanging at `at`: a body and its launcher, started.
class Launcher : public testing_support::GameFixture {
 protected:
  // The parts are joined between beginBuild and endBuild, so ball and the enabled state are set
  // before the launcher starts. A later call overwrites the raw pointers, and they dangle once the
  // arrow is destroyed; ask held whether it still exists.
  BallLauncher* arrowAt(Vec2 at, bool enabled = true) {
    engine().beginBuild();
    arrow = engine().createObject("EnemyArrow");
    arrow->transform().setPosition({at.x, at.y, 0});
    body = arrow->addComponent<Rigidbody2D>();
    launcher = arrow->addComponent<BallLauncher>();
    launcher->ball = body;
    launcher->setEnabled(enabled);
    engine().endBuild();
    held = arrow;
    step();
    return launcher;
  }
  Handle<SceneObject> held;  // the last arrow made, which may be gone
  SceneObject* arrow = nullptr;
  Rigidbody2D* body = nullptr;
  BallLauncher* launcher = nullptr;
};

TEST_F(Launcher, TheTargetsHeightCountsTwice) {
  arrowAt({10, 3});
  EXPECT_EQ(body->gravityScale, 0.f) << "a nocked arrow hangs";
  // The drop is 3, and the fall is timed to half a unit lower: T = sqrt(4 / 18) + sqrt(2 * 5.5 /
  // 18) = 1.253 s. Then vx = -13 / T = -10.37, and vy = sqrt(2 * 18 * 2) - 3 / T = 8.49 - 2.39 =
  // 6.09. The drop enters both through T and through the -3 / T term.
  launcher->target = {-3, 0};
  launcher->h = 2;
  launcher->Launch();
  EXPECT_NEAR(body->velocity().x, -10.4f, 0.05f);
  EXPECT_NEAR(body->velocity().y, 6.09f, 0.05f);
  EXPECT_EQ(body->gravityScale, 1.f);
  EXPECT_TRUE(launcher->inshow);
  EXPECT_EQ(PhysicsSystem::of(engine()).freeFallGravity(), Vec3(0, -18, 0));
}

TEST_F(Launcher, TheAimingPointLiesOnTheFlightAndTheArcComesDownShort) {
  engine().random().seed(11);
  setFrameTime(1 / 60.f);
  for (int shot = 0; shot < 4; ++shot) {
    arrowAt({9, 0.4f});
    // GetPosition also stores the drawn target and h in the launcher, so it must come before they
    // are read and before Launch.
    const Vec2 aim = launcher->GetPosition();
    const Vec2 target = launcher->target;
    const float h = launcher->h;
    launcher->Launch();
    // T from the launch's own terms: the climb to the apex and the drop to half a unit below the target.
    const float T = std::sqrt(2 * h / 18) + std::sqrt(2 * (h + 0.4f + 0.5f) / 18);
    // The aiming point is where the arrow will be after a tenth of its flight. With h = 2, T is
    // about 1.04 s, which gives 6 of 62 frames.
    const int framesToAim = static_cast<int>(std::lround(0.1f * T * 60));
    step(framesToAim);
    const Vec3 at = arrow->transform().position();
    EXPECT_NEAR(at.x, aim.x, 0.25f) << "shot " << shot;
    EXPECT_NEAR(at.y, aim.y, 0.25f) << "shot " << shot;
    step(static_cast<int>(std::lround(T * 60)) - framesToAim);
    EXPECT_NEAR(arrow->transform().position().x, target.x, 0.3f) << "shot " << shot;
    // Counting the height twice brings the arrow to 0.4 - 0.8 - 0.5 = -0.9 when it reaches the
    // target's x. That is still above the -2 where it would be destroyed.
    EXPECT_NEAR(arrow->transform().position().y, 0.4f + 2 * (0 - 0.4f) - 0.5f, 0.3f) << "shot " << shot;
    engine().destroy(arrow);
    step();
  }
}

TEST_F(Launcher, DrawsHalfItsTargetsAtThreeFixedPoints) {
  arrowAt({9, 0.4f});
  engine().random().seed(3);
  int fixed = 0;
  const int draws = 2000;
  for (int i = 0; i < draws; ++i) {
    launcher->GetPosition();
    const float x = launcher->target.x;
    ASSERT_GE(x, -7.f);
    ASSERT_LE(x, 2.5f);
    ASSERT_EQ(launcher->target.y, 0.f);
    ASSERT_GE(launcher->h, 0.5f);
    ASSERT_LE(launcher->h, 5.f);
    ASSERT_FLOAT_EQ(launcher->GetData(), launcher->h + std::fabs(x));
    // Exact comparison is meant: the fixed points are whole numbers, which a draw from the
    // continuous range practically never hits.
    if (x == -3.f || x == -2.f || x == -1.f) ++fixed;
  }
  // For 2000 fair draws the share has a standard deviation near 0.011, so 0.05 leaves more than
  // four of them on each side.
  EXPECT_NEAR(fixed / static_cast<double>(draws), 0.5, 0.05);
}

TEST_F(Launcher, DefaultsStillLaunchTowardsTheOrigin) {
  arrowAt({8, 1});
  launcher->Launch();
  const Vec2 v = body->velocity();
  EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
  EXPECT_LT(v.x, 0.f);
  EXPECT_GT(v.y, 0.f) << "an apex of 25 above the hand";
}

TEST_F(Launcher, AnImpossibleArcGivesNoSpeedRatherThanNoNumber) {
  arrowAt({8, 1});
  // Gravity is signed here, so +18 pulls upwards. With h = 3 the climb time would need the root of
  // a negative number, and the resulting NaN would spread into the body's velocity.
  launcher->gravity = 18;  // with a positive height the roots have nothing to take
  launcher->target = {-2, 0};
  launcher->h = 3;
  const Vec2 aim = launcher->GetPosition();
  EXPECT_TRUE(std::isfinite(aim.x) && std::isfinite(aim.y));
  launcher->Launch();
  EXPECT_EQ(body->velocity(), Vec2(0, 0));
  EXPECT_TRUE(loggedContaining("no arc reaches"));
}

TEST_F(Launcher, FallsOutBelowTheFieldOnlyWhileEnabled) {
  // The limit is strict: -2.01 is gone, exactly -2 stays. A disabled launcher does not look, so
  // even -5 stays. The arrow is unlaunched and hangs, so its height does not change meanwhile.
  struct Case {
    float y;
    bool enabled, destroyed;
  } cases[] = {{-2.01f, true, true}, {-2.f, true, false}, {-5.f, false, false}};
  for (const Case& c : cases) {
    arrowAt({3, c.y}, c.enabled);
    step();
    EXPECT_EQ(!held, c.destroyed) << c.y;
    if (SceneObject* o = held.get()) engine().destroy(o);
    step();
  }
}

TEST_F(Launcher, TurnsAlongItsFlightUntilDisabled) {
  arrowAt({9, 1});
  launcher->target = {-3, 0};
  launcher->h = 2;
  launcher->Launch();
  step(10);
  // The cosine between the direction of flight and the arrow's forward axis: 1 when it points
  // exactly where it flies.
  auto along = [&] {
    const Vec2 v = body->velocity();
    const Vec3 f = arrow->transform().forward();
    return glm::dot(glm::normalize(Vec3(v.x, v.y, 0)), f);
  };
  EXPECT_NEAR(along(), 1, 1e-3f);
  launcher->setEnabled(false);
  const Quat frozen = arrow->transform().rotation();
  step(10);
  // A quaternion and its negative are the same rotation, hence the absolute value.
  EXPECT_NEAR(std::fabs(glm::dot(arrow->transform().rotation(), frozen)), 1, 1e-6f) << "no longer turns";
  EXPECT_LT(along(), 0.99f) << "while the flight bends";
}

}  // namespace
