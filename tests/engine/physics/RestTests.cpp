// Resting bodies sleep: one that stays within a small reach of one pose for
// half a second, with what it touches, stops being simulated until something
// wakes it, and what woke it then takes effect.
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

using namespace physics_test;

namespace {

class Resting : public PhysicsFixture {};

// Moving slowly is not resting: Box2D's own sleep would take neither of the
// moving ones either, and the quicker rest here must not.
TEST_F(Resting, OnlyABodyThatStaysPutSleeps) {
  struct Case {
    const char* name;
    Vec2 velocity;
    float degreesPerSecond;
    bool asleep;
  };
  const Case cases[] = {
      {"still", {0, 0}, 0, true},
      {"turning steadily at 10 degrees a second", {0, 0}, 10, false},
      {"sliding at 0.1 units a second", {0.1f, 0}, 0, false},
  };
  for (const Case& c : cases) {
    SceneObject* o = part("Box", {0, 0}, {1, 1}, Kind::Dynamic);
    Rigidbody2D* rb = o->getComponent<Rigidbody2D>();
    rb->setVelocity(c.velocity);
    rb->setAngularVelocity(c.degreesPerSecond);
    stepSeconds(1);
    EXPECT_EQ(rb->isAwake(), !c.asleep) << c.name;
    engine().destroy(o);
    step();
  }
}

// Sleeping, it is met by what moves into it; a push, a velocity or a trigger
// switch wakes it and keeps it awake long enough to take effect.
TEST_F(Resting, WhatWakesASleepingBodyTakesEffect) {
  struct Case {
    const char* name;
    void (*wake)(Rigidbody2D&);
  };
  const Case cases[] = {
      {"a small velocity", [](Rigidbody2D& rb) { rb.setVelocity({0, 1}); }},
      {"a small force", [](Rigidbody2D& rb) { rb.addForce({0, 120}); }},
      {"becoming a trigger", [](Rigidbody2D& rb) { rb.object().getComponent<BoxCollider2D>()->setTrigger(true); }},
  };
  physics->setGravity({0, -10});
  part("Ground", {0, -1}, {10, 1}, Kind::Static);
  for (const Case& c : cases) {
    SceneObject* o = part("Box", {0, 0}, {1, 1}, Kind::Dynamic);
    Rigidbody2D* rb = o->getComponent<Rigidbody2D>();
    stepSeconds(1.5f);
    ASSERT_FALSE(rb->isAwake()) << c.name << ": asleep on the ground";
    const Vec2 before = xy(o);
    c.wake(*rb);
    stepSeconds(0.1f);
    EXPECT_TRUE(rb->isAwake()) << c.name;
    EXPECT_GT(glm::distance(xy(o), before), 0.02f) << c.name << ": it moved";
    engine().destroy(o);
    step();
  }
  physics->setGravity({0, 0});
  // A fast trigger crossing a sleeping part is heard.
  SceneObject* still = part("Still", {0, 0}, {1, 1}, Kind::Dynamic);
  stepSeconds(1);
  ASSERT_FALSE(still->getComponent<Rigidbody2D>()->isAwake());
  SceneObject* dart = part("Dart", {-2, 0}, {0.1f, 0.05f}, Kind::Dynamic, true);
  dart->getComponent<Rigidbody2D>()->setVelocity({30, 0});
  stepSeconds(0.2f);
  EXPECT_TRUE(heard("Dart enter Still"));
  EXPECT_TRUE(heard("Still enter Dart"));
}

}  // namespace
