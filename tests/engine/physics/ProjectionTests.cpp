#include <gtest/gtest.h>

#include <functional>

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

// A 1 x 1 static box at the origin turned in 3D, and a small dynamic probe
// dropped on it from above at some x: does it land, and where?
class ColliderProjection : public PhysicsFixture {
 protected:
  ColliderProjection() { physics->setGravity({0, -10}); }

  // The height the probe comes to rest at, or NaN if it fell through.
  float dropAt(float x) {
    SceneObject* probe = part("Probe", {x, 2}, {0.1f, 0.1f}, Kind::Dynamic);
    probe->getComponent<Rigidbody2D>()->fixedRotation = true;
    stepSeconds(1.5f);
    const float y = probe->transform().position().y;
    engine().destroy(probe);
    step();
    return y > -1 ? y : std::nanf("");
  }
};

struct TurnCase {
  const char* name;
  Vec3 euler;
  Vec3 scale;
  int shapes;
  float halfWidth;  // of the projected box along x; 0 when edge-on
  float halfHeight;
};

TEST_F(ColliderProjection, CollidersCollideWhereTheirTurnedOutlineIsDrawn) {
  const TurnCase cases[] = {
      {"flat", {0, 0, 0}, {1, 1, 1}, 1, 0.5f, 0.5f},
      {"60 degrees about y: half as wide", {0, 60, 0}, {1, 1, 1}, 1, 0.25f, 0.5f},
      {"60 degrees about x: half as tall", {60, 0, 0}, {1, 1, 1}, 1, 0.5f, 0.25f},
      {"edge-on about y", {0, 90, 0}, {1, 1, 1}, 0, 0, 0},
      {"edge-on about x", {90, 0, 0}, {1, 1, 1}, 0, 0, 0},
      {"mirrored", {0, 0, 0}, {-1, 1, 1}, 1, 0.5f, 0.5f},
      {"mirrored and turned", {0, 180, 0}, {1, -2, 1}, 1, 0.5f, 1},
      {"scaled flat", {0, 0, 0}, {2, 1, 1}, 1, 1, 0.5f},
  };
  for (const auto& c : cases) {
    SceneObject* slab = object("Slab", {0, 0});
    slab->transform().setEulerAngles(c.euler);
    slab->transform().setLocalScale(c.scale);
    BoxCollider2D* b = box(slab, {1, 1});
    step();
    EXPECT_EQ(b->shapeCount(), c.shapes) << c.name;
    if (c.shapes == 0) {
      EXPECT_TRUE(std::isnan(dropAt(0))) << c.name << ": an edge-on collider stops nothing";
    } else {
      EXPECT_NEAR(dropAt(c.halfWidth - 0.1f), c.halfHeight + 0.05f, 0.03f) << c.name << ": lands inside";
      EXPECT_TRUE(std::isnan(dropAt(c.halfWidth + 0.1f))) << c.name << ": misses outside";
    }
    engine().destroy(slab);
    step();
  }
}

TEST_F(ColliderProjection, TurningAColliderEdgeOnAtRunTimeEndsItsContactAndBackRestoresIt) {
  physics->setGravity({0, 0});
  SceneObject* door = part("Door", {0, 0}, {1, 1}, Kind::Static, true);
  part("Ball", {0, 0}, {0.2f, 0.2f}, Kind::Dynamic);
  step(2);
  ASSERT_TRUE(heard("Ball enter Door"));
  door->transform().setEulerAngles({0, 90, 0});
  step(2);
  EXPECT_EQ(door->getComponent<BoxCollider2D>()->shapeCount(), 0);
  EXPECT_TRUE(heard("Ball exit Door"));
  door->transform().setEulerAngles({0, 30, 0});
  step(2);
  EXPECT_EQ(count("Ball enter Door"), 2);
}

TEST_F(ColliderProjection, ATurnAboutZOnlyTurnsTheBodyAndKeepsItsContacts) {
  physics->setGravity({0, 0});
  SceneObject* bar = part("Bar", {0, 0}, {2, 0.2f}, Kind::Dynamic, true);
  part("Post", {0.8f, 0}, {0.2f, 0.2f}, Kind::Static);
  step(2);
  ASSERT_EQ(count("Bar enter Post"), 1);
  // A turn about z that keeps the bar's end on the post, and a 3D turn on top of it.
  bar->transform().setEulerAngles({0, 20, 5});
  step(3);
  EXPECT_EQ(count("Bar enter Post"), 1) << "no exit and re-enter from a rebuilt shape";
  EXPECT_FALSE(heard("Bar exit Post"));
  bar->transform().setEulerAngles({0, 20, 90});
  step(2);
  EXPECT_TRUE(heard("Bar exit Post")) << "turned upright, it leaves the post";
}

TEST_F(ColliderProjection, ADynamicBodyTurnedAboutYKeepsThatTurnWhileItSpins) {
  physics->setGravity({0, 0});
  SceneObject* o = object("Spinner", {0, 0});
  o->transform().setEulerAngles({0, 40, 0});
  Rigidbody2D* rb = body(o);
  box(o, {1, 1});
  rb->setAngularVelocity(90);
  stepSeconds(1);
  // Rotation = twist about world z * the original 40 degree turn about y.
  const Quat expected = glm::angleAxis(90 * kDeg2Rad, Vec3(0, 0, 1)) * eulerToQuat({0, 40, 0});
  const Quat got = o->transform().rotation();
  EXPECT_NEAR(std::fabs(glm::dot(got, expected)), 1, 1e-4f);
}

// What changes a collider's outline in the world without moving its own
// object's position: each must reach Box2D at the next step. The trigger probe
// sits 1.5 to the right of the part (a 1 x 1 box at the origin), out of reach
// until the change.
struct ReshapeCase {
  const char* name;
  bool onBody;  // the part is a child of a kinematic body's object
  std::function<void(SceneObject& part, SceneObject& holder, BoxCollider2D& box)> change;
};

TEST_F(ColliderProjection, AChangedOutlineReachesTheWorldWithoutTheObjectMoving) {
  physics->setGravity({0, 0});
  const ReshapeCase cases[] = {
      {"static: size", false, [](SceneObject&, SceneObject&, BoxCollider2D& b) { b.size = {3.5f, 1}; }},
      {"static: offset", false, [](SceneObject&, SceneObject&, BoxCollider2D& b) { b.offset = {1.5f, 0}; }},
      {"static: scale", false, [](SceneObject& p, SceneObject&, BoxCollider2D&) { p.transform().setLocalScale({3.5f, 1, 1}); }},
      {"static: a parent's scale", false,
       [](SceneObject&, SceneObject& h, BoxCollider2D&) { h.transform().setLocalScale({3.5f, 1, 1}); }},
      {"on a body: size", true, [](SceneObject&, SceneObject&, BoxCollider2D& b) { b.size = {3.5f, 1}; }},
      {"on a body: the part moved in its body", true,
       [](SceneObject& p, SceneObject&, BoxCollider2D&) { p.transform().setLocalPosition({1.5f, 0, 0}); }},
      {"on a body: the body's object scaled", true,
       [](SceneObject&, SceneObject& h, BoxCollider2D&) { h.transform().setLocalScale({3.5f, 1, 1}); }},
  };
  for (const auto& c : cases) {
    events.clear();
    SceneObject* holder = object("Holder", {0, 0});
    if (c.onBody) body(holder, true);
    SceneObject* partObject = object("Part", {0, 0}, holder);
    BoxCollider2D* b = box(partObject, {1, 1});
    record(partObject);
    SceneObject* probe = part("Probe", {1.5f, 0}, {0.2f, 0.2f}, Kind::Dynamic, true);
    stepSeconds(0.5f);  // long enough for the probe to sleep
    EXPECT_FALSE(heard("Probe enter Part")) << c.name;
    c.change(*partObject, *holder, *b);
    step();
    EXPECT_TRUE(heard("Probe enter Part")) << c.name;
    engine().destroy(holder);
    engine().destroy(probe);
    step();
  }
}

}  // namespace
}  // namespace physics_test
