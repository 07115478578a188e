/*
 * Builds small scenes of bodies and colliders, runs frames and compares the resulting poses,
 * velocities and contacts with values worked out by hand. Code changes bodies and transforms
 * between frames; the physics system then advances in fixed steps, and the simulated poses are
 * read back from the transforms. Contacts are read from the fixture's event record, which a test
 * clears before counting anew. Many tests run a frame after building or destroying objects so that
 * the change has taken effect before they go on.
 */
#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "engine/data/Loader.h"

namespace physics_test {
namespace {

// Tests that want gravity set it themselves; the velocities expected elsewhere leave no room for a
// pull.
class Bodies : public PhysicsFixture {};

TEST_F(Bodies, CollidersAttachToTheNearestBodyAndReattachWhenBodiesComeAndGo) {
  // The tree is Root (body) > Mid > Leaf and Root > Inner (body) > Deep, with Loose on its own.
  // Leaf has to look past Mid, which has no body, while Deep must stop at Inner before reaching
  // Root.
  SceneObject* root = object("Root", {0, 0});
  Rigidbody2D* rootBody = body(root);
  SceneObject* mid = object("Mid", {0, 0}, root);
  BoxCollider2D* leaf = box(object("Leaf", {0, 0}, mid), {1, 1});
  SceneObject* inner = object("Inner", {3, 0}, root);
  Rigidbody2D* innerBody = body(inner);
  BoxCollider2D* deep = box(object("Deep", {3, 0}, inner), {1, 1});
  SceneObject* loose = object("Loose", {-3, 0});
  BoxCollider2D* looseBox = box(loose, {1, 1});
  step();
  EXPECT_EQ(leaf->attachedRigidbody(), rootBody) << "an ancestor's body";
  EXPECT_EQ(deep->attachedRigidbody(), innerBody) << "the nearest body wins";
  EXPECT_EQ(looseBox->attachedRigidbody(), nullptr) << "static";
  EXPECT_EQ(looseBox->shapeCount(), 1);

  inner->removeComponent(innerBody);
  // No frame runs between the removal and this check, so the new attachment cannot be left for the
  // next step.
  EXPECT_EQ(deep->attachedRigidbody(), rootBody) << "removing a body re-attaches at once";
  Rigidbody2D* looseBody = body(loose);
  EXPECT_EQ(looseBox->attachedRigidbody(), looseBody);
  EXPECT_EQ(Rigidbody2D::ensureOn(*loose), looseBody) << "adding a body where one exists returns it";

  leaf->object().setParent(loose);
  EXPECT_EQ(leaf->attachedRigidbody(), looseBody) << "re-parenting re-attaches";
  leaf->object().setParent(nullptr);
  EXPECT_EQ(leaf->attachedRigidbody(), nullptr);
  // Inner lost its body above, so Root's was the last one Deep could attach to; with it disabled
  // the collider counts as static.
  rootBody->setEnabled(false);
  EXPECT_EQ(deep->attachedRigidbody(), nullptr) << "a disabled body holds nothing";
  step();
  // After all the moves each collider must have exactly one shape, neither lost nor left behind on
  // a former body.
  EXPECT_EQ(deep->shapeCount(), 1);
  EXPECT_EQ(leaf->shapeCount(), 1);
}

TEST_F(Bodies, InactiveCollidersLeaveTheWorldAndRejoinAtTheirCurrentPose) {
  physics->setGravity({0, -10});
  SceneObject* shelf = part("Shelf", {0, 0}, {2, 0.5f}, Kind::Static);
  shelf->setActive(false);
  // Moved while out of the world, so rejoining has to read the pose afresh rather than restore the
  // old one.
  shelf->transform().setPosition({5, 0, 0});
  SceneObject* first = part("First", {0, 2}, {0.5f, 0.5f}, Kind::Dynamic);
  stepSeconds(1);
  // In one second at -10 the box falls about 5 units from y = 2, well past the shelf's former
  // place at y = 0.
  EXPECT_LT(first->transform().position().y, -1) << "nothing where the inactive shelf was";
  EXPECT_FALSE(physics->participates(*shelf->getComponent<BoxCollider2D>()));

  shelf->setActive(true);
  SceneObject* second = part("Second", {5, 2}, {0.5f, 0.5f}, Kind::Dynamic);
  stepSeconds(1.5f);
  // The shelf's top is at 0.25 and half the box's height is 0.25, so it rests at 0.5. The drop of
  // 1.5 units takes about 0.55 s, which leaves time to settle.
  EXPECT_NEAR(second->transform().position().y, 0.5f, 0.05f) << "it rests on the shelf at its new place";
  EXPECT_TRUE(heard("Second collision Shelf"));
}

struct ForceCase {
  const char* name;
  Vec2 size;
  float mass;
  Vec2 force;
  Vec2 offset;  // where it acts, from the centre
};

// One fixed step should add force / mass * dt: 6 on mass 1 at 1/60 s gives 0.1, and on mass 2
// gives 0.05. The box's area must not enter into the mass.
TEST_F(Bodies, AForceActsForOneFixedStepOnTheBodysOwnMass) {
  const float dt = PhysicsSystem::kDefaultFixedStep;
  const ForceCase cases[] = {
      {"unit box, mass 1", {1, 1}, 1, {6, 0}, {0, 0}},
      {"area 2 still has mass 1", {2, 1}, 1, {6, 0}, {0, 0}},
      {"mass 2", {1, 1}, 2, {0, 6}, {0, 0}},
      {"off centre turns it", {2, 1}, 1, {0, 6}, {1, 0}},
      {"off centre on a heavy box", {1, 1}, 3, {4, 0}, {0, 0.5f}},
  };
  for (const auto& c : cases) {
    SceneObject* o = object("Block", {0, 0});
    Rigidbody2D* rb = body(o);
    rb->mass = c.mass;
    box(o, c.size);
    // Runs a frame first so that the mass and the box are in place when the force arrives.
    step();
    // The block sits at the origin, so the offset from its centre is also the world point.
    rb->addForceAtPosition(c.force, c.offset);
    step();
    const Vec2 v = rb->velocity();
    EXPECT_NEAR(v.x, c.force.x / c.mass * dt, 1e-4f) << c.name;
    EXPECT_NEAR(v.y, c.force.y / c.mass * dt, 1e-4f) << c.name;
    // The box's inertia, scaled to its mass: m (w^2 + h^2) / 12.
    const float inertia = c.mass * (c.size.x * c.size.x + c.size.y * c.size.y) / 12;
    // Force (0, 6) at (1, 0) gives torque 6; the 2 by 1 box of mass 1 has inertia 5/12, so it
    // gains 14.4 / 60 = 0.24 rad/s. Force (4, 0) at (0, 0.5) gives -2, a clockwise turn. The body
    // reports degrees, hence the conversion below.
    const float torque = c.offset.x * c.force.y - c.offset.y * c.force.x;
    EXPECT_NEAR(rb->angularVelocity() * kDeg2Rad, torque / inertia * dt, 1e-3f) << c.name;
    step();
    EXPECT_NEAR(rb->velocity().x, v.x, 1e-5f) << c.name << ": the force is spent";
    engine().destroy(o);
    // Lets the destroyed block leave before the next one is made at the same spot.
    step();
  }
}

TEST_F(Bodies, AForceWaitsWhileTheTimeScaleIsZero) {
  SceneObject* o = object("Block", {0, 0});
  Rigidbody2D* rb = body(o);
  box(o, {1, 1});
  step();
  engine().setTimeScale(0);
  // Added while no fixed steps run, so it has to be held through ten frames without being dropped
  // or growing.
  rb->addForce({60, 0});
  const uint64_t steps = physics->stepCount();
  step(10);
  EXPECT_EQ(physics->stepCount(), steps);
  EXPECT_EQ(rb->velocity(), Vec2(0, 0));
  engine().setTimeScale(1);
  step(3);
  // 60 on mass 1 for 1/60 s is 1.0; applied in all three steps it would have been 3.
  EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-4f) << "one step's worth, once";
}

TEST_F(Bodies, FixedStepsFollowScaledTimeUpToACap) {
  // At half scale two frames of 1/60 s make just one step, so time left over from a frame must
  // carry into the next. A frame of 1 s would need 60 steps but gets 8, which makes 16 over two
  // frames.
  struct Case {
    float frame, scale;
    uint64_t steps;
  };
  // Steps over two frames each.
  const Case cases[] = {{1.0f / 60, 1, 2}, {1.0f / 30, 1, 4}, {1.0f / 60, 0.5f, 1}, {1.0f / 60, 0, 0}, {1.0f, 1, 16}};
  for (const auto& c : cases) {
    setFrameTime(c.frame);
    engine().setTimeScale(c.scale);
    const uint64_t before = physics->stepCount();
    step(2);
    EXPECT_EQ(physics->stepCount() - before, c.steps) << c.frame << " s at scale " << c.scale;
  }
}

TEST_F(Bodies, APoseSetByCodeMovesTheBodyWithItsVelocityKept) {
  SceneObject* o = part("Puck", {0, 0}, {0.5f, 0.5f}, Kind::Dynamic);
  Rigidbody2D* rb = o->getComponent<Rigidbody2D>();
  rb->setVelocity({3, 0});
  step(10);
  o->transform().setPosition({-4, 2, 7});
  o->transform().setEulerAngles({0, 0, 30});
  step();
  // One step at 3 units/s from the new place: -4 + 3/60 = -3.95. Had the simulation written back
  // its own pose, x would be near 0.5.
  EXPECT_NEAR(o->transform().position().x, -4 + 3 * PhysicsSystem::kDefaultFixedStep, 1e-4f);
  EXPECT_NEAR(o->transform().position().y, 2, 1e-4f);
  EXPECT_FLOAT_EQ(o->transform().position().z, 7) << "depth is the object's own";
  EXPECT_NEAR(o->transform().eulerAngles().z, 30, 1e-3f);
  EXPECT_NEAR(rb->velocity().x, 3, 1e-4f);
}

TEST_F(Bodies, NestedBodiesKeepTheirOwnSimulatedPoses) {
  physics->setGravity({0, -10});
  SceneObject* parent = part("Parent", {0, 0}, {1, 1}, Kind::Dynamic);
  SceneObject* child = object("Child", {3, 0}, parent);
  box(child, {1, 1});
  // Without gravity of its own the child has no reason to move, so any change in its world pose
  // would come from the parent.
  body(child)->gravityScale = 0;
  stepSeconds(1);
  EXPECT_LT(parent->transform().position().y, -4);
  EXPECT_NEAR(child->transform().position().y, 0, 1e-3f) << "the child does not fall with its parent";
  EXPECT_NEAR(child->transform().position().x, 3, 1e-3f);
  // The parent is about 5 below the start while the child stays at world y = 0, so the local y
  // must grow to about 5.
  EXPECT_GT(child->transform().localPosition().y, 4) << "its local pose absorbs the parent's fall";
}

TEST_F(Bodies, KinematicBodiesIgnoreGravityAndForcesButMoveAtTheirVelocity) {
  physics->setGravity({0, -10});
  SceneObject* o = part("Lift", {0, 0}, {1, 1}, Kind::Kinematic);
  Rigidbody2D* rb = o->getComponent<Rigidbody2D>();
  rb->setVelocity({0, 1});
  rb->addForce({100, 0});
  stepSeconds(1);
  EXPECT_NEAR(o->transform().position().y, 1, 1e-3f);
  EXPECT_NEAR(o->transform().position().x, 0, 1e-6f);
  // Even if the upward 1 unit/s carried over, half a second at -10 would bring it to about -4.
  rb->setKinematic(false);
  stepSeconds(0.5f);
  EXPECT_LT(rb->velocity().y, 0) << "dynamic again, it falls";
}

TEST_F(Bodies, FixedRotationKeepsTheAngleUnderAnOffCentreForce) {
  // The run without fixed rotation is the control: it shows that this force does turn the bar, so
  // the still angle in the other run means something.
  for (bool fixed : {false, true}) {
    SceneObject* o = part("Bar", {0, 0}, {2, 0.5f}, Kind::Dynamic);
    Rigidbody2D* rb = o->getComponent<Rigidbody2D>();
    rb->fixedRotation = fixed;
    rb->addForceAtPosition({0, 50}, {1, 0});
    stepSeconds(0.5f);
    // Folds the angle into -180 to 180 before taking its size, so that 359.9 counts as a turn of
    // 0.1 and not as nearly a full circle.
    const float turned = std::fabs(std::remainder(o->transform().eulerAngles().z, 360.f));
    if (fixed)
      EXPECT_NEAR(turned, 0, 1e-3f);
    else
      EXPECT_GT(turned, 10);
    engine().destroy(o);
    step();
  }
}

// Continuous collision between dynamic bodies is kept for the fast ones only;
// a fast solid part still never passes through a thin dynamic one, whichever
// of them moves.
TEST_F(Bodies, AFastSolidPartNeverPassesThroughAThinDynamicOne) {
  struct Case {
    const char* name;
    float dartSpeed, plankSpeed;
  };
  // At 120 units/s the dart moves 2 units a step, from -3.02 to -1.02 to 0.98, and would never
  // overlap the 0.05 wide plank at the end of a step. The plank at -90 moves 1.5 a step and would
  // likewise jump over the dart at -2.02.
  const Case cases[] = {
      {"30 u/s at a plank at rest", 30, 0},
      {"120 u/s at a plank at rest", 120, 0},
      {"a plank at 90 u/s at a dart at rest", 0, -90},
  };
  for (const Case& c : cases) {
    events.clear();
    SceneObject* plank = part("Plank", {0, 0}, {0.05f, 2}, Kind::Dynamic);
    plank->getComponent<Rigidbody2D>()->setVelocity({c.plankSpeed, 0});
    SceneObject* dart = part("Dart", {c.plankSpeed ? -2.02f : -3.02f, 0}, {0.1f, 0.1f}, Kind::Dynamic);
    dart->getComponent<Rigidbody2D>()->setVelocity({c.dartSpeed, 0});
    stepSeconds(0.2f);
    EXPECT_EQ(count("Dart collision Plank"), 1) << c.name;
    // Compared with the plank's present place, because the hit can push a dynamic plank along.
    EXPECT_LT(xy(dart).x, xy(plank).x) << c.name << ": the dart is still on its own side";
    engine().destroy(plank);
    engine().destroy(dart);
    step();
  }
}

// A body with continuousCollision off (a ragdoll part) is never a bullet, yet
// a fast one still stops at a thin static or kinematic part.
TEST_F(Bodies, WithoutContinuousCollisionAFastPartStillStopsAtThinStaticAndKinematicParts) {
  for (Kind kind : {Kind::Static, Kind::Kinematic}) {
    events.clear();
    SceneObject* plank = part("Plank", {0, 0}, {0.05f, 2}, kind);
    SceneObject* dart = part("Dart", {-3.02f, 0}, {0.1f, 0.1f}, Kind::Dynamic);
    Rigidbody2D* rb = dart->getComponent<Rigidbody2D>();
    // Switched off before the first frame, so the dart never runs with it on.
    rb->continuousCollision = false;
    rb->setVelocity({120, 0});
    stepSeconds(0.2f);
    const char* name = kind == Kind::Static ? "static" : "kinematic";
    EXPECT_EQ(count("Dart collision Plank"), 1) << name;
    EXPECT_LT(xy(dart).x, xy(plank).x) << name << ": the dart is still on its own side";
    engine().destroy(plank);
    engine().destroy(dart);
    step();
  }
}

TEST_F(Bodies, GravityAndBodiesComeFromSceneData) {
  ASSERT_EQ(loadSceneJson(R"({"gravity": [0, -5], "objects": [
      {"name": "Crate", "position": [0, 0, 0], "components": [
        {"type": "Rigidbody2D", "mass": 2, "isKinematic": false, "velocity": [1, 0], "gravityScale": 2},
        {"type": "BoxCollider2D", "size": [1, 1], "isTrigger": true}]}]})"),
            "");
  EXPECT_EQ(physics->gravity(), Vec2(0, -5));
  SceneObject* crate = engine().findByPath("Crate");
  ASSERT_NE(crate, nullptr);
  auto* rb = crate->getComponent<Rigidbody2D>();
  EXPECT_FLOAT_EQ(rb->mass, 2);
  EXPECT_TRUE(crate->getComponent<BoxCollider2D>()->isTrigger());
  stepSeconds(1);
  EXPECT_NEAR(rb->velocity().x, 1, 1e-4f);
  // Gravity -5 times scale 2 for one second gives -10; the mass of 2 plays no part.
  EXPECT_NEAR(rb->velocity().y, -10, 0.01f);

  // A mass of zero has the right type, so the component's check must refuse it; the single edge
  // point below is the same sort of case.
  const std::string bad = loadSceneJson(R"({"objects": [{"name": "C", "components": [
      {"type": "Rigidbody2D", "mass": 0}]}]})");
  EXPECT_NE(bad.find("mass must be a positive number"), std::string::npos) << bad;
  const std::string edge = loadSceneJson(R"({"objects": [{"name": "C", "components": [
      {"type": "EdgeCollider2D", "points": [[0, 0]]}]}]})");
  EXPECT_NE(edge.find("at least 2 points"), std::string::npos) << edge;
}

// Uses the plain engine fixture because PhysicsFixture already comes with a physics system.
class NoPhysicsSystem : public testing_support::EngineFixture {};

TEST_F(NoPhysicsSystem, TheFirstPhysicsComponentBringsOneIn) {
  // If a system were already there, the rest would prove nothing about who added it.
  ASSERT_EQ(engine().system<PhysicsSystem>(), nullptr);
  SceneObject* o = engine().createObject("Drop");
  Rigidbody2D::ensureOn(*o);
  PhysicsSystem* physics = engine().system<PhysicsSystem>();
  ASSERT_NE(physics, nullptr);
  EXPECT_EQ(physics->gravity(), PhysicsSystem::kDefaultGravity);
  stepSeconds(0.5f);
  // A body without a collider still falls. Passing -1 within half a second takes a downward pull
  // of about 8 or more, so the default gravity is in force.
  EXPECT_LT(o->transform().position().y, -1);
}

}  // namespace
}  // namespace physics_test
