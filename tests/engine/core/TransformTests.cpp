#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/core/Random.h"

using namespace engine;

namespace {

void expectVec(const Vec3& got, const Vec3& want, float eps = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

struct EulerCase {
  Vec3 euler;
  Vec3 localPoint;
  Vec3 expected;
};

void PrintTo(const EulerCase& c, std::ostream* os) {
  *os << "euler (" << c.euler.x << ", " << c.euler.y << ", " << c.euler.z << ")";
}

class EulerConvention : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerConvention, AppliesZThenXThenY) {
  const auto& c = GetParam();
  expectVec(eulerToQuat(c.euler) * c.localPoint, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, EulerConvention,
    ::testing::Values(EulerCase{{0, 0, 90}, {1, 0, 0}, {0, 1, 0}}, EulerCase{{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                      EulerCase{{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
                      // z first, then x: (1,0,0) -> (0,1,0) -> (0,0,1)
                      EulerCase{{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
                      // z first, then y: (1,0,0) -> (0,1,0) stays on y
                      EulerCase{{0, 90, 90}, {1, 0, 0}, {0, 1, 0}}));

TEST(EulerReadBack, InZeroTo360AndRoundTrips) {
  const Vec3 cases[] = {{10, 20, 30}, {-30, -45, -60}, {350, 10, 200}, {0, 0, 0}, {89, 180, 359}};
  for (const Vec3& e : cases) {
    const Vec3 back = quatToEuler(eulerToQuat(e));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.f);
      EXPECT_LT(back[i], 360.f);
    }
    const Quat a = eulerToQuat(e), b = eulerToQuat(back);
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
  }
  expectVec(quatToEuler(eulerToQuat({0, 0, -90})), {0, 0, 270});
}

struct LookCase {
  const char* name;
  Vec3 direction;
  Vec3 up;
};

class LookRotation : public testing_support::EngineFixture, public ::testing::WithParamInterface<LookCase> {};

TEST_P(LookRotation, PointsPlusZAlongTheDirection) {
  auto* o = engine().createObject("Bow");
  o->transform().setEulerAngles({0, 0, 30});
  const auto& c = GetParam();
  o->transform().lookRotation(c.direction, c.up);
  expectVec(o->transform().forward(), glm::normalize(c.direction));
  if (glm::length(glm::cross(c.direction, c.up)) > 1e-4f) {
    EXPECT_GT(glm::dot(o->transform().up(), c.up), 0.f);  // +y on up's side
  }
}

INSTANTIATE_TEST_SUITE_P(Flights, LookRotation,
                         ::testing::Values(LookCase{"right", {1, 0, 0}, {0, 1, 0}},
                                           LookCase{"upRight", {1, 1, 0}, {0, 1, 0}},
                                           LookCase{"left", {-1, 0.2f, 0}, {0, 1, 0}},
                                           LookCase{"straightDown", {0, -1, 0}, {0, 1, 0}},
                                           LookCase{"straightUp", {0, 1, 0}, {0, 1, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LookRotation, ZeroDirectionLeavesTheRotation) {
  auto* o = engine().createObject("Bow");
  o->transform().setEulerAngles({10, 20, 30});
  const Quat before = o->transform().rotation();
  o->transform().lookRotation({0, 0, 0});
  EXPECT_NEAR(std::abs(glm::dot(before, o->transform().rotation())), 1.f, 1e-6f);
}

TEST_F(LookRotation, StraightDownIsTheShortestTurnFromTheCurrentPose) {
  // An arrow flying right (+z along +x) that turns to fall straight down keeps
  // its picture plane: the turn is about the world z axis only.
  auto* o = engine().createObject("Arrow");
  o->transform().lookRotation({1, 0, 0});
  o->transform().lookRotation({0, -1, 0});
  expectVec(o->transform().forward(), {0, -1, 0});
  expectVec(o->transform().right(), {0, 0, -1}, 1e-3f);
}

TEST_F(LookRotation, WorldSettersUnderAParent) {
  auto* p = engine().createObject("P");
  p->transform().setLocalScale({2, 2, 2});
  p->transform().setEulerAngles({0, 0, 90});
  p->transform().setPosition({1, 1, 0});
  auto* c = engine().createObject("C", p);
  c->transform().setLocalPosition({1, 0, 0});
  expectVec(c->transform().position(), {1, 3, 0});
  c->transform().setPosition({0, 0, 0});
  expectVec(c->transform().localPosition(), {-0.5f, 0.5f, 0});
  c->transform().setEulerAngles({0, 0, 0});
  expectVec(c->transform().localEulerAngles(), {0, 0, 270});
}

TEST(RandomRanges, BoundsAsDocumented) {
  Random r(7);
  for (int i = 0; i < 2000; ++i) {
    const int n = r.range(2, 5);
    EXPECT_GE(n, 2);
    EXPECT_LT(n, 5);
    const float f = r.range(3.f, 1.f);  // reversed bounds
    EXPECT_GE(f, 1.f);
    EXPECT_LE(f, 3.f);
  }
  EXPECT_EQ(r.range(4, 4), 4);
  EXPECT_EQ(r.range(6, 2), 6);  // an empty range gives the lower bound
  Random a(42), b(42);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
}

}  // namespace
