// kinematicContacts: a collider with it off has no solid contact across a
// kinematic and a dynamic body (a corpse part and an animated part), while
// triggers meet it as before.
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

using namespace physics_test;

namespace {

class KinematicContacts : public PhysicsFixture {};

// A dynamic box flies at 5 u/s into a box, one of them marked off; it either
// stops against the other or passes through it.
TEST_F(KinematicContacts, OnlySolidPairsAcrossKinematicAndDynamicAreLeftOut) {
  struct Case {
    const char* name;
    Kind wall;
    bool movingOff, wallOff, movingTrigger;
    bool collides;  // a solid contact: the mover stops
    const char* heard;
  };
  const Case cases[] = {
      {"both on", Kind::Kinematic, false, false, false, true, "Mover collision Wall"},
      {"the dynamic one off", Kind::Kinematic, true, false, false, false, nullptr},
      {"the kinematic one off", Kind::Kinematic, false, true, false, false, nullptr},
      {"off, but a trigger", Kind::Kinematic, true, true, true, false, "Mover enter Wall"},
      {"off against a dynamic box", Kind::Dynamic, true, true, false, true, "Mover collision Wall"},
      {"off against a static box", Kind::Static, true, true, false, true, "Mover collision Wall"},
  };
  for (const Case& c : cases) {
    events.clear();
    SceneObject* wall = part("Wall", {0, 0}, {1, 1}, c.wall);
    wall->getComponent<BoxCollider2D>()->kinematicContacts = !c.wallOff;
    SceneObject* mover = part("Mover", {-2, 0}, {0.5f, 0.5f}, Kind::Dynamic, c.movingTrigger);
    mover->getComponent<BoxCollider2D>()->kinematicContacts = !c.movingOff;
    mover->getComponent<Rigidbody2D>()->setVelocity({5, 0});
    stepSeconds(1);
    if (c.collides) {
      EXPECT_LT(xy(mover).x, xy(wall).x) << c.name << ": stopped on its side";
    } else {
      EXPECT_GT(xy(mover).x, 1.5f) << c.name << ": passed through";
      EXPECT_FALSE(heard("Mover collision Wall")) << c.name;
    }
    if (c.heard) {
      EXPECT_TRUE(heard(c.heard)) << c.name;
    }
    if (!c.movingTrigger) {
      EXPECT_FALSE(heard("Mover enter Wall")) << c.name;
    }
    engine().destroy(wall);
    engine().destroy(mover);
    step();
  }
}

// A part lying in an animated one is met once it becomes a trigger (a corpse
// part dropping through at its stage), and a kinematic part that becomes
// dynamic stops passing through its neighbours.
TEST_F(KinematicContacts, ATriggerOrATypeChangeBringsTheLeftOutPairBack) {
  SceneObject* limb = part("Limb", {0, 0}, {1, 1}, Kind::Kinematic);
  limb->getComponent<BoxCollider2D>()->kinematicContacts = false;
  SceneObject* corpse = part("Corpse", {0.2f, 0}, {1, 1}, Kind::Dynamic);
  auto* corpseBox = corpse->getComponent<BoxCollider2D>();
  corpseBox->kinematicContacts = false;
  stepSeconds(0.5f);
  EXPECT_TRUE(events.empty()) << "they overlap without a contact";
  EXPECT_NEAR(xy(corpse).x, 0.2f, 1e-4f) << "and without a push";

  corpseBox->setTrigger(true);
  step(2);
  EXPECT_TRUE(heard("Corpse enter Limb"));
  EXPECT_TRUE(heard("Limb enter Corpse"));

  events.clear();
  corpseBox->setTrigger(false);
  limb->getComponent<Rigidbody2D>()->setKinematic(false);
  step(2);
  EXPECT_TRUE(heard("Limb collision Corpse")) << "two dynamic bodies collide";
}

// An animated part moved through a sleeping corpse part every step wakes it
// only where they could touch.
TEST_F(KinematicContacts, AMovedPartWakesOnlyWhatItCanTouch) {
  for (bool off : {true, false}) {
    SceneObject* corpse = part("Corpse", {0, 0}, {1, 1}, Kind::Dynamic);
    corpse->getComponent<BoxCollider2D>()->kinematicContacts = !off;
    stepSeconds(1);
    ASSERT_FALSE(corpse->getComponent<Rigidbody2D>()->isAwake());
    SceneObject* limb = part("Limb", {3, 0}, {0.5f, 0.5f}, Kind::Kinematic);
    limb->getComponent<BoxCollider2D>()->kinematicContacts = !off;
    bool woken = false;
    for (int i = 0; i < 30; ++i) {
      limb->transform().setPosition({0.2f * static_cast<float>(i % 3), 0.1f, 0});  // an animation swinging it
      step();
      woken = woken || corpse->getComponent<Rigidbody2D>()->isAwake();
    }
    EXPECT_EQ(woken, !off) << (off ? "kinematic contacts off" : "on");
    engine().destroy(corpse);
    engine().destroy(limb);
    step();
  }
}

}  // namespace
