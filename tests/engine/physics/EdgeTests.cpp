/*
 * Steps edge colliders through the physics system under a downward gravity of 10 and checks which
 * shapes, contacts and motion result. The first three tests build objects in code, then read
 * positions and the event list that recorders fill during the steps. The last loads a scene from
 * JSON and steps once before dumping it, because the dump reports state of the physics world as
 * well as the loaded fields.
 */
#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "engine/data/Loader.h"
#include "engine/data/ObjectDump.h"

namespace physics_test {
namespace {

class Edges : public PhysicsFixture {
 protected:
  Edges() { physics->setGravity({0, -10}); }

  EdgeCollider2D* edge(SceneObject* o, std::vector<Vec2> points) {
    auto* e = o->addComponent<EdgeCollider2D>();
    e->points = std::move(points);
    return e;
  }
};

TEST_F(Edges, ABoxLandsOnAnEdgeChainAndShortSegmentsAreLeftOut) {
  SceneObject* ground = object("Ground", {0, 0});
  // Four points give three segments; dropping the middle one leaves two shapes.
  EdgeCollider2D* e = edge(ground, {{-5, 0}, {0, 0}, {0, 0.001f}, {5, 0}});
  record(ground);
  SceneObject* crate = part("Crate", {2, 2}, {1, 1}, Kind::Dynamic);
  stepSeconds(1.5f);
  EXPECT_EQ(e->shapeCount(), 2) << "the 0.001 step is too short to exist";
  // The edge lies at y 0 and the crate is 1 high, so its centre rests at 0.5.
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.03f);
  EXPECT_TRUE(heard("Ground collision Crate"));
}

TEST_F(Edges, AnEdgeOnlyBodyFallsOnABoxAndTurnsUnderAnOffCentreForce) {
  part("Floor", {0, -0.5f}, {20, 1}, Kind::Static);
  SceneObject* bow = object("Bow", {0, 2});
  edge(bow, {{0, -0.6f}, {0.2f, 0}, {0, 0.6f}});
  Rigidbody2D* rb = body(bow);
  rb->addForceAtPosition({0, 30}, {0.5f, 2});
  step();
  EXPECT_GT(std::fabs(rb->angularVelocity()), 1) << "edges give it rotational inertia";
  // One step of net force 30 - 10 on mass 1 gives a velocity of 20 times the step.
  EXPECT_NEAR(rb->velocity().y, 30 * PhysicsSystem::kDefaultFixedStep - 10 * PhysicsSystem::kDefaultFixedStep, 1e-3f)
      << "mass 1 whatever the shape";
  stepSeconds(3);
  // The floor's top is at -0.5 + 0.5 = 0.
  EXPECT_GT(bow->transform().position().y, -0.1f) << "it rests on the floor";
  EXPECT_LT(bow->transform().position().y, 1);
}

TEST_F(Edges, TwoEdgesNeverMeet) {
  SceneObject* ground = object("Ground", {0, 0});
  edge(ground, {{-5, 0}, {5, 0}});
  SceneObject* stick = object("Stick", {0, 1});
  edge(stick, {{-1, 0}, {1, 0}});
  body(stick);
  record(stick);
  stepSeconds(1);
  // Free fall for one second covers about 5 units, from 1 to well below the ground edge.
  EXPECT_LT(stick->transform().position().y, -1) << "Box2D has no edge-against-edge contact";
  EXPECT_TRUE(events.empty());
}

TEST_F(Edges, ScenesDumpTheCollidersAndBodiesWithTheirState) {
  ASSERT_EQ(loadSceneJson(R"({"objects": [
      {"name": "Bow", "position": [1, 2, 0], "components": [
        {"type": "Rigidbody2D", "isKinematic": true},
        {"type": "EdgeCollider2D", "points": [[0, -1], [0, 1]], "offset": [0.5, 0], "isTrigger": true},
        {"type": "HingeJoint2D", "enabled": false, "anchor": [0, 1]}]}]})"),
            "");
  step();
  const Json dump = dumpObjects(engine());
  ASSERT_EQ(dump.size(), 1u);
  const Json& comps = dump[0]["components"];
  ASSERT_EQ(comps.size(), 3u);
  EXPECT_EQ(comps[0]["isKinematic"], true);
  EXPECT_EQ(comps[0]["inWorld"], true);
  // A kinematic body ignores gravity, so the step leaves it still.
  EXPECT_EQ(comps[0]["velocity"], Json::array({0, 0}));
  EXPECT_EQ(comps[0]["mass"], 1);
  EXPECT_EQ(comps[1]["isTrigger"], true);
  EXPECT_EQ(comps[1]["shapeCount"], 1);
  EXPECT_EQ(comps[1]["attachedRigidbody"]["component"], "Rigidbody2D");
  EXPECT_EQ(comps[2]["enabled"], false);
  EXPECT_EQ(comps[2]["jointBuilt"], false);
}

}  // namespace
}  // namespace physics_test
