/*
 * Checks three small flight and bow components, each on bare objects instead of the shipped scene.
 * An arrow turns to its velocity while inshot is set, Player::Shot gives its object a falling
 * body, and the bowstring copies the positions of three objects into a line renderer. The tests
 * set the inputs, step a frame so the components update, and compare the transforms or the line's
 * points.
 */
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/LineRenderer.h"
#include "game/player/Arrow.h"
#include "game/player/Canhcung.h"
#include "game/player/Player.h"

using namespace engine;
using game::Arrow;
using game::Canhcung;

namespace {

class Flight : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    arrowObject = engine().createObject("Arrow");
    arrow = arrowObject->addComponent<Arrow>();
    body = Rigidbody2D::ensureOn(*arrowObject);
    // With no gravity, the velocity a test sets is still the one the arrow sees when it turns.
    body->setGravityScale(0);
  }
  Vec3 forward() { return arrowObject->transform().forward(); }
  Vec3 up() { return arrowObject->transform().up(); }

  SceneObject* arrowObject = nullptr;
  Arrow* arrow = nullptr;
  Rigidbody2D* body = nullptr;
};

void expectNear(Vec3 got, Vec3 want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
  EXPECT_NEAR(got.z, want.z, 1e-4f);
}

TEST_F(Flight, PointsAlongItsVelocityWhileInFlight) {
  arrow->inshot = true;
  body->setVelocity({5, 0});
  step();
  expectNear(forward(), {1, 0, 0});
  // The flight axis alone would leave the roll open; this also fixes the arrow's upper side for
  // level flight.
  expectNear(up(), {0, 1, 0});

  body->setVelocity({0, -5});
  step();
  expectNear(forward(), {0, -1, 0});
}

TEST_F(Flight, KeepsItsTurnAtRestOrOnceLanded) {
  arrowObject->transform().setEulerAngles({0, 90, 0});
  // The turn is compared exactly, as nothing may write to it: a zero velocity has no direction to
  // point along, and with the flag cleared even (3, 3), which would mean 45 degrees, must be
  // ignored.
  const Quat before = arrowObject->transform().rotation();
  arrow->inshot = true;
  body->setVelocity({0, 0});
  step();
  EXPECT_EQ(arrowObject->transform().rotation(), before);

  arrow->inshot = false;
  body->setVelocity({3, 3});
  step();
  EXPECT_EQ(arrowObject->transform().rotation(), before) << "a cleared flag freezes the turn";
}

TEST_F(Flight, PlayerShotGivesARestingBodyThatFalls) {
  SceneObject* crate = engine().createObject("Crate");
  crate->addComponent<game::Player>()->Shot();
  auto* crateBody = crate->getComponent<Rigidbody2D>();
  ASSERT_NE(crateBody, nullptr);
  EXPECT_EQ(crateBody->velocity(), Vec2(0, 0));
  const float y = crate->transform().position().y;
  stepSeconds(0.5f);
  EXPECT_LT(crate->transform().position().y, y);
}

class Bowstring : public testing_support::GameFixture {};

TEST_F(Bowstring, FollowsItsThreePointsAndLeavesTheRestAtTheOrigin) {
  for (int count : {3, 4}) {
    engine().beginBuild();
    SceneObject* bow = engine().createObject("Bow");
    auto* line = bow->addComponent<LineRenderer>();
    auto* string = bow->addComponent<Canhcung>();
    string->lengthOfLineRenderer = count;
    SceneObject* top = engine().createObject("top", bow);
    SceneObject* nock = engine().createObject("nock", bow);
    SceneObject* bottom = engine().createObject("bottom", bow);
    top->transform().setPosition({1, 2, 0});
    nock->transform().setPosition({0, 0, 0});
    bottom->transform().setPosition({1, -2, 0});
    string->tagetdich = top;
    string->taget = nock;
    string->taget2 = bottom;
    string->lineRenderer = line;
    engine().endBuild();
    step();
    // Moving the nock after a first frame shows that the points are read again as the string
    // moves, not just once at the start.
    nock->transform().setPosition({-0.5f, 0, 0});
    step();
    ASSERT_EQ(line->positionCount(), count);
    EXPECT_EQ(line->getPosition(0), Vec3(1, 2, 0));
    EXPECT_EQ(line->getPosition(1), Vec3(-0.5f, 0, 0));
    EXPECT_EQ(line->getPosition(2), Vec3(1, -2, 0));
    if (count == 4) {
      EXPECT_EQ(line->getPosition(3), Vec3(0, 0, 0));
    }
    EXPECT_FLOAT_EQ(line->width, 0.04f);

    // The nock moves to -1 while the string is off, so point 1 staying at -0.5 proves that no
    // update ran.
    string->setEnabled(false);
    nock->transform().setPosition({-1, 0, 0});
    step();
    EXPECT_EQ(line->getPosition(1), Vec3(-0.5f, 0, 0)) << "a disabled string stays as it was";
    // The bow goes before the next count is tried, so the second round starts without the first
    // one's objects.
    engine().destroy(bow);
    step();
  }
}

TEST_F(Bowstring, FewerThanThreePointsIsALoadError) {
  // The string needs a slot for each of its three points, so 2 is refused while loading, with an
  // error naming the field and its range.
  const std::string error = loadSceneJson(R"({"objects": [{"name": "Bow", "components": [
      {"type": "LineRenderer"}, {"type": "Canhcung", "lengthOfLineRenderer": 2}]}]})");
  EXPECT_NE(error.find("lengthOfLineRenderer"), std::string::npos) << error;
  EXPECT_NE(error.find("2 is out of range (3 to 1000)"), std::string::npos) << error;
}

}  // namespace
