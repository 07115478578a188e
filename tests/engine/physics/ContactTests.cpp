/*
 * Drives small 2D scenes through physics steps and checks which enter, exit and collision events
 * reach the two sides of a contact. Parts come from the fixture's helpers, and their Recorders
 * append strings such as "Gate enter Ball" to one shared list, which the tests search, count or
 * compare. Some tests give a Recorder a reaction that changes the world from inside the event.
 * Tests that loop over cases clear the list first, then destroy their objects and step once, so
 * that one case leaves nothing for the next to touch.
 */
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

class Contacts : public PhysicsFixture {};

TEST_F(Contacts, TriggerEnterAndExitOnceEachInOrder) {
  part("Gate", {0, 0}, {1, 1}, Kind::Static, true);
  SceneObject* ball = part("Ball", {-3, 0}, {0.5f, 0.5f}, Kind::Dynamic);
  // At 6 u/s for 1.5 s the ball travels 9 units, from x = -3 to about 6. It overlaps the gate only
  // while its centre is within 0.5 + 0.25 = 0.75 of the origin, so one run covers both the enter
  // and the exit.
  ball->getComponent<Rigidbody2D>()->setVelocity({6, 0});
  stepSeconds(1.5f);
  EXPECT_EQ(events, (std::vector<std::string>{"Gate enter Ball", "Ball enter Gate", "Gate exit Ball", "Ball exit Gate"}));
}

TEST_F(Contacts, CollisionContactReachesBothSidesOnce) {
  physics->setGravity({0, -10});
  // The ground's top is at y = -0.5, so a crate 1 unit tall rests with its centre at 0. It lands
  // after about 0.45 s, and the rest of the 2 s shows that a lasting contact is not reported
  // again.
  part("Ground", {0, -1}, {10, 1}, Kind::Static);
  SceneObject* crate = part("Crate", {0, 1}, {1, 1}, Kind::Dynamic);
  stepSeconds(2);
  EXPECT_EQ(count("Ground collision Crate"), 1);
  EXPECT_EQ(count("Crate collision Ground"), 1);
  EXPECT_NEAR(crate->transform().position().y, 0, 0.05f) << "it rests on the ground";
}

TEST_F(Contacts, ExitAlsoWhenTheOtherColliderIsDestroyedOrDisabled) {
  for (bool destroyIt : {true, false}) {
    events.clear();
    SceneObject* zone = part("Zone", {0, 0}, {2, 2}, Kind::Static, true);
    SceneObject* ball = part("Ball", {0, 0}, {0.5f, 0.5f}, Kind::Dynamic);
    step(2);
    ASSERT_TRUE(heard("Ball enter Zone"));
    if (destroyIt)
      engine().destroy(zone);
    else
      zone->getComponent<BoxCollider2D>()->setEnabled(false);
    step();
    EXPECT_EQ(count("Ball exit Zone"), 1) << (destroyIt ? "destroyed" : "disabled");
    // The side that left hears it only while its object is still about.
    EXPECT_EQ(count("Zone exit Ball"), destroyIt ? 0 : 1);
    step(5);
    EXPECT_EQ(count("Ball exit Zone"), 1) << "and never again";
    engine().destroy(ball);
    // In the first case the zone is already destroyed, so its pointer must not be used again here.
    if (!destroyIt) engine().destroy(zone);
    step();
  }
}

TEST_F(Contacts, ATriggerMadeSolidWhileTouchingEndsAsATriggerAndCollides) {
  SceneObject* hand = part("Hand", {0, 0}, {1, 1}, Kind::Dynamic, true);
  // Body's left face is at 0.3 and Hand's right face at 0.5, an overlap of 0.2. Pushing Hand out
  // therefore takes it to about x = -0.2, and the limit of -0.19 below leaves room for the slight
  // overlap Box2D tolerates.
  part("Body", {0.8f, 0}, {1, 1}, Kind::Static);
  step(2);
  ASSERT_TRUE(heard("Hand enter Body"));
  hand->getComponent<BoxCollider2D>()->setTrigger(false);
  step(2);
  EXPECT_TRUE(heard("Hand exit Body"));
  EXPECT_TRUE(heard("Hand collision Body"));
  stepSeconds(0.5f);
  EXPECT_LT(hand->transform().position().x, -0.19f) << "pushed out of the solid body";
}

TEST_F(Contacts, ABodyRemovedInsideAHandlerLeavesItsColliderStatic) {
  SceneObject* wall = part("Wall", {0, 0}, {0.5f, 4}, Kind::Static);
  (void)wall;
  SceneObject* arrow = object("Arrow", {-3, 0});
  Rigidbody2D* rb = body(arrow);
  rb->setVelocity({10, 0});
  // The body sits on Arrow while the trigger sits on its child, so the collider has to find its
  // body through the parent. Positions given to object() are in world space, which puts Tip 0.2
  // ahead of Arrow.
  SceneObject* tip = object("Tip", {-2.8f, 0}, arrow);
  box(tip, {0.2f, 0.1f}, true);
  record(tip)->react = [&](Recorder&, const std::string& kind, Collider2D& other) {
    // Only the first meeting with the wall may go on: once the body is removed, getComponent
    // returns null and the calls below would dereference it.
    if (kind != "enter" || other.object().name() != "Wall") return;
    auto* b = arrow->getComponent<Rigidbody2D>();
    b->setVelocity({0, 0});
    arrow->removeComponent(b);
  };
  stepSeconds(1);
  ASSERT_EQ(count("Tip enter Wall"), 1);
  EXPECT_EQ(arrow->getComponent<Rigidbody2D>(), nullptr);
  const Vec2 stuck = xy(arrow);
  EXPECT_LT(stuck.x, 0) << "it stopped at the wall";
  EXPECT_EQ(tip->getComponent<BoxCollider2D>()->attachedRigidbody(), nullptr);
  stepSeconds(0.5f);
  // Exact equality is intended: with no body left, nothing should move the arrow even by a
  // rounding error.
  EXPECT_EQ(xy(arrow), stuck);
  EXPECT_EQ(count("Tip enter Wall"), 1) << "a static trigger against a static wall reports nothing more";
}

TEST_F(Contacts, ASecondEventOfTheSameStepIsDroppedOnceAnEarlierHandlerTookThePickup) {
  enum class Take { DisableCollider, DeactivateObject, DestroyObject, DisableThenEnable };
  for (Take take : {Take::DisableCollider, Take::DeactivateObject, Take::DestroyObject, Take::DisableThenEnable}) {
    events.clear();
    SceneObject* pickup = part("Pickup", {0, 0}, {1, 1}, Kind::Static, true);
    std::vector<SceneObject*> arrows;
    int taken = 0;
    // The arrows are 0.1 tall and 0.4 apart, so they never touch each other, yet both reach the
    // pickup in the same step. That puts two enter events in one batch, and the reaction to A1's
    // event decides whether A2's is still delivered.
    for (float y : {-0.2f, 0.2f}) {
      SceneObject* arrow = part(y < 0 ? "A1" : "A2", {-1.5f, y}, {0.4f, 0.1f}, Kind::Dynamic, true);
      arrow->getComponent<Rigidbody2D>()->setVelocity({30, 0});
      arrow->getComponent<Recorder>()->react = [&](Recorder&, const std::string& kind, Collider2D& other) {
        if (kind != "enter" || other.object().name() != "Pickup") return;
        ++taken;
        switch (take) {
          case Take::DisableCollider: other.setEnabled(false); break;
          case Take::DeactivateObject: other.object().setActive(false); break;
          case Take::DestroyObject: engine().destroy(&other.object()); break;
          case Take::DisableThenEnable:
            other.setEnabled(false);
            other.setEnabled(true);
            break;
        }
      };
      arrows.push_back(arrow);
    }
    // Stops at the first step that delivers an event, so the checks below see that step alone. The
    // arrows' tips start 0.8 short of the pickup, which 30 u/s covers in two steps of 1/60 s.
    for (int frame = 0; frame < 5 && taken == 0; ++frame) step();
    const int c = static_cast<int>(take);
    EXPECT_EQ(taken, 1) << "one pickup is not taken twice in one step (case " << c << ")";
    EXPECT_EQ(count("Pickup enter A2") + count("A2 enter Pickup"), 0) << "the dropped event reaches neither side";
    step();
    // Back in the world, the pickup is met afresh in the next step.
    EXPECT_EQ(count("A1 enter Pickup"), take == Take::DisableThenEnable ? 2 : 1) << "case " << c;
    for (SceneObject* a : arrows) engine().destroy(a);
    if (take != Take::DestroyObject) engine().destroy(pickup);
    // The reactions hold taken and take by reference, so the arrows are destroyed and stepped away
    // while those variables still exist.
    step();
  }
}

TEST_F(Contacts, ABodylessTriggerMovedByCodeMeetsAnArrow) {
  for (bool flying : {true, false}) {
    events.clear();
    SceneObject* arrow = part("Arrow", {0, 0}, {0.4f, 0.1f}, Kind::Dynamic);
    arrow->getComponent<Rigidbody2D>()->setVelocity({flying ? 2.0f : 0.0f, 0});
    SceneObject* net = part("Net", {0, 10}, {1, 1}, Kind::Static, true);
    stepSeconds(1);
    ASSERT_TRUE(events.empty());
    // Confirms that the two cases really differ: the net must be noticed both by a moving body and
    // by one that the solver no longer simulates.
    ASSERT_EQ(arrow->getComponent<Rigidbody2D>()->isAwake(), flying) << "at rest, it fell asleep";
    // An offset of 0.2 is well inside the 0.2 + 0.5 = 0.7 at which the two boxes start to touch,
    // so they overlap at once.
    net->transform().setPosition({xy(arrow).x + 0.2f, 0, 0});
    step();
    EXPECT_TRUE(heard("Net enter Arrow")) << (flying ? "flying" : "asleep");
    EXPECT_TRUE(heard("Arrow enter Net")) << (flying ? "flying" : "asleep");
    engine().destroy(arrow);
    engine().destroy(net);
    step();
  }
}

TEST_F(Contacts, AKinematicPartMovedByCodeTouchesADynamicOneAfterBothSlept) {
  physics->setGravity({0, -10});
  part("Ground", {0, -0.5f}, {20, 1}, Kind::Static);
  SceneObject* crate = part("Crate", {0, 0.5f}, {1, 1}, Kind::Dynamic);
  SceneObject* paddle = part("Paddle", {5, 2}, {1, 0.5f}, Kind::Kinematic);
  stepSeconds(3);
  ASSERT_FALSE(crate->getComponent<Rigidbody2D>()->isAwake());
  ASSERT_FALSE(paddle->getComponent<Rigidbody2D>()->isAwake());
  events.clear();
  // The paddle now spans x 0.4 to 1.4 and y 0.65 to 1.15, which overlaps the crate's upper right
  // corner by 0.1 x 0.35. Both were asleep, so the move itself has to wake the pair.
  paddle->transform().setPosition({0.9f, 0.9f, 0});
  step();
  EXPECT_TRUE(heard("Crate collision Paddle"));
  EXPECT_TRUE(heard("Paddle collision Crate"));
  EXPECT_TRUE(crate->getComponent<Rigidbody2D>()->isAwake());
}

struct TriggerPairCase {
  const char* name;
  Contacts::Kind a, b;
  bool reported;
};

// Box2D makes a contact only when at least one of the two bodies is dynamic, and triggers follow
// the same rule. A and B overlap by 0.5 in each case, so a missing event comes from the body kinds
// and not from the distance.
TEST_F(Contacts, TwoTriggersMeetOnlyWhenOneHasADynamicBody) {
  using K = Kind;
  const TriggerPairCase cases[] = {
      {"dynamic and static", K::Dynamic, K::Static, true},
      {"dynamic and kinematic", K::Dynamic, K::Kinematic, true},
      {"dynamic and dynamic", K::Dynamic, K::Dynamic, true},
      {"kinematic and static", K::Kinematic, K::Static, false},
      {"kinematic and kinematic", K::Kinematic, K::Kinematic, false},
  };
  for (const auto& c : cases) {
    events.clear();
    SceneObject* a = part("A", {0, 0}, {1, 1}, c.a, true);
    SceneObject* b = part("B", {0.5f, 0}, {1, 1}, c.b, true);
    step(2);
    EXPECT_EQ(heard("A enter B"), c.reported) << c.name;
    EXPECT_EQ(heard("B enter A"), c.reported) << c.name;
    engine().destroy(a);
    engine().destroy(b);
    step();
  }
}

TEST_F(Contacts, EventsOfOneStepComeInTheSameOrderEveryRun) {
  auto run = [&] {
    events.clear();
    std::vector<SceneObject*> made;
    for (int i = 0; i < 4; ++i) made.push_back(part("T" + std::to_string(i), {0.3f * i, 0}, {0.5f, 0.5f}, Kind::Static, true));
    // The probe spans -0.3 to 1.2 and so covers all four triggers, whose centres run from 0 to
    // 0.9. The triggers overlap one another too, but being static they report nothing among
    // themselves.
    SceneObject* probe = part("Probe", {0.45f, 0}, {1.5f, 0.5f}, Kind::Dynamic);
    step(2);
    // The probe goes first, so that the triggers are still there to hear their exits: 4 x 2 enters
    // + 4 exits = 12 events.
    engine().destroy(probe);
    step();
    for (SceneObject* o : made) engine().destroy(o);
    step();
    return events;
  };
  const auto first = run();
  EXPECT_EQ(first.size(), 12u) << "four enters each way, then an exit to each trigger";
  EXPECT_EQ(run(), first);
  EXPECT_EQ(first.front(), "T0 enter Probe") << "the older collider of a pair hears first";
}

struct FastCase {
  const char* name;
  float speed;
  float turn;           // degrees about z: 0 flies along the long side, 90 along the short one
  bool targetTrigger;   // the thin part is a trigger too
  PhysicsFixture::Kind post;
  float postSpeed;      // the post flies at the arrow
};

// Arrow and post touch only while their centres are within 0.05 + 0.1 = 0.15 along x, but at 30
// u/s a step of 1/60 s moves the arrow 0.5. From -3.23 it ends steps at -0.23 and then 0.27, so
// overlap at the end of a step is never seen, and the contact must be found along the path
// between.
TEST_F(Contacts, AFastSmallTriggerNeverPassesAThinPartWithoutItsContact) {
  const FastCase cases[] = {
      {"30 u/s along its length", 30, 0, false, Kind::Kinematic, 0},
      {"30 u/s sideways", 30, 90, false, Kind::Kinematic, 0},
      {"30 u/s into a trigger", 30, 0, true, Kind::Kinematic, 0},
      {"120 u/s", 120, 0, false, Kind::Kinematic, 0},
      {"30 u/s at a static post", 30, 0, false, Kind::Static, 0},
      {"30 u/s at a post flying at it", 30, 0, false, Kind::Kinematic, -30},
      {"both fast and small", 60, 0, true, Kind::Dynamic, -60},
  };
  for (const auto& c : cases) {
    events.clear();
    // Never on each other at a step's end.
    SceneObject* post = part("Post", {c.postSpeed ? 2.97f : 0.0f, 0}, {0.2f, 0.2f}, c.post, c.targetTrigger);
    if (c.postSpeed) post->getComponent<Rigidbody2D>()->setVelocity({c.postSpeed, 0});
    SceneObject* arrow = object("Arrow", {-3.23f, 0.05f});
    arrow->transform().setEulerAngles({0, 0, c.turn});
    body(arrow)->setVelocity({c.speed, 0});
    box(arrow, {0.1f, 0.05f}, true);
    record(arrow);
    stepSeconds(0.5f);
    EXPECT_EQ(count("Arrow enter Post"), 1) << c.name;
    EXPECT_EQ(count("Post enter Arrow"), 1) << c.name;
    EXPECT_GT(xy(arrow).x, xy(post).x + 1) << c.name << ": a trigger does not stop it";
    engine().destroy(post);
    engine().destroy(arrow);
    step();
  }
}

}  // namespace
}  // namespace physics_test
