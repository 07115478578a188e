/*
 * Exercises the component that moves an object in 3D under its own gravity, apart from the 2D
 * world. One test compares its path with the same integration done by hand, and the other follows
 * a small hierarchy out of the 2D simulation and back in.
 */
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

class FreeFall : public PhysicsFixture {};

TEST_F(FreeFall, FallsIn3DUnderTheFreeFallGravityOnTheFixedSteps) {
  EXPECT_EQ(physics->freeFallGravity(), PhysicsSystem::kDefaultFreeFallGravity);
  physics->setFreeFallGravity({0, -6, 2});
  SceneObject* o = object("Runner", {1, 2});
  o->transform().setPosition({1, 2, 3});
  auto* f = o->addComponent<FreeFallBody>();
  f->velocity = {1, 4, 0};
  // Semi-implicit steps: velocity first, then position.
  const float dt = PhysicsSystem::kDefaultFixedStep;
  Vec3 v = f->velocity, p = {1, 2, 3};
  // The order matters: the first step moves y by (4 - 6 dt) dt, not by 4 dt, and over 30 steps
  // that difference far exceeds the tolerance.
  for (int i = 0; i < 30; ++i) {
    v += Vec3(0, -6, 2) * dt;
    p += v * dt;
  }
  step(30);
  const Vec3 got = o->transform().position();
  EXPECT_NEAR(got.x, p.x, 1e-4f);
  EXPECT_NEAR(got.y, p.y, 1e-4f);
  EXPECT_NEAR(got.z, p.z, 1e-4f);
  engine().setTimeScale(0);
  step(5);
  EXPECT_EQ(o->transform().position(), got) << "it stands still at time scale 0";
}

TEST_F(FreeFall, TakesItsSubtreeOutOfThe2DWorldUntilItEnds) {
  physics->setGravity({0, -10});
  // With no free-fall gravity and a gravityScale of 0 on the dynamic bodies, only the velocity set
  // further down moves anything.
  physics->setFreeFallGravity({0, 0, 0});
  SceneObject* runner = part("Runner", {0, 0}, {1, 1}, Kind::Kinematic);
  SceneObject* arm = object("Arm", {1, 0}, runner);
  BoxCollider2D* armBox = box(arm, {0.5f, 0.5f}, true);
  Rigidbody2D* armBody = body(arm);
  armBody->gravityScale = 0;
  SceneObject* ball = part("Ball", {0, 0}, {0.2f, 0.2f}, Kind::Dynamic);
  ball->getComponent<Rigidbody2D>()->gravityScale = 0;
  step(2);
  ASSERT_TRUE(heard("Runner collision Ball") || heard("Ball collision Runner"));
  auto* fall = runner->addComponent<FreeFallBody>();
  // Read before any step: adding the component takes effect at once, for the child's body and
  // collider as well as for the runner's own.
  EXPECT_FALSE(armBody->inWorld());
  EXPECT_FALSE(physics->participates(*armBox));
  EXPECT_FALSE(runner->getComponent<Rigidbody2D>()->inWorld());
  fall->velocity = {0, 0, 5};
  events.clear();
  step(30);
  EXPECT_TRUE(events.empty()) << "it takes no part in 2D contacts";
  // 30 steps of 1/60 s at 5 u/s give 2.5.
  EXPECT_NEAR(runner->transform().position().z, 2.5f, 1e-3f);
  EXPECT_NEAR(arm->transform().position().z, 2.5f, 1e-3f) << "its subtree goes with it";

  // The arm sits 1 to the right of the runner, so this places it at x = 6, where the probe is
  // created.
  runner->transform().setPosition({5, 0, 0});
  runner->removeComponent(fall);
  EXPECT_TRUE(armBody->inWorld());
  part("Probe", {6, 0}, {0.2f, 0.2f}, Kind::Dynamic)->getComponent<Rigidbody2D>()->gravityScale = 0;
  step(2);
  EXPECT_TRUE(heard("Probe enter Arm")) << "back in the 2D world at its current pose";
}

}  // namespace
}  // namespace physics_test
