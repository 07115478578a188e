/*
 * Checks the outline that LineRenderer adds to a GeometryBatch against pixel positions worked out
 * by hand. The fixture holds one camera and one line; a test changes the line or its object, then
 * calls drawn(), which builds the world afresh, so edits show without stepping a frame. The last
 * test covers bad indices, counts and widths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/render/Geometry.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderSystem.h"

using namespace engine;

namespace {

// 100 pixels per world unit, the origin at pixel (500, 500).
class Lines : public testing_support::EngineFixture {
 protected:
  Lines() {
    engine().setScreenSize(1000, 1000);
    camera = render_test::addCamera(engine(), 5);
    line = engine().createObject("Path")->addComponent<LineRenderer>();
    line->setWidth(0.5f);
  }
  std::vector<Vec2> drawn() {
    GeometryBatch batch;
    // Feathering adds a ring of extra vertices, which would upset the exact counts compared below.
    batch.featherPixels = 0;
    RenderSystem::buildWorld(engine(), camera, 1000, 1000, batch);
    std::vector<Vec2> out;
    for (auto& v : batch.vertices) out.emplace_back(v.x, v.y);
    return out;
  }
  static bool has(const std::vector<Vec2>& points, Vec2 p) {
    return std::any_of(points.begin(), points.end(), [&](Vec2 q) { return glm::length(q - p) < 1e-2f; });
  }
  Camera* camera = nullptr;
  LineRenderer* line = nullptr;
};

TEST_F(Lines, StripIsWidthWideAndMitredAtTheJoins) {
  // Each point gives two vertices. Half the width is 25 pixels, so the corner at pixel (600, 500)
  // gets (625, 475) on the outside and (575, 525) on the inside.
  line->setPositionCount(3);
  line->setPosition(0, {0, 0, 0});
  line->setPosition(1, {1, 0, 0});
  line->setPosition(2, {1, 1, 0});
  const auto v = drawn();
  ASSERT_EQ(v.size(), 6u);
  // The ends are cut square, a quarter unit either side of the line.
  EXPECT_TRUE(has(v, {500, 525}));
  EXPECT_TRUE(has(v, {500, 475}));
  EXPECT_TRUE(has(v, {575, 600}));
  EXPECT_TRUE(has(v, {625, 600}));
  // The corner meets in a mitre.
  EXPECT_TRUE(has(v, {625, 475}));
  EXPECT_TRUE(has(v, {575, 525}));
}

TEST_F(Lines, LocalPointsFollowTheObjectWorldPointsDoNot) {
  line->setPositions({{0, 0, 0}, {1, 0, 0}});
  line->object().transform().setPosition({2, 0, 0});
  EXPECT_TRUE(has(drawn(), {500, 525}));
  line->useWorldSpace = false;
  EXPECT_TRUE(has(drawn(), {700, 525}));
  // Local (1, 0) now lies at world (2, 1), pixel (700, 600), with the band's edges 25 pixels to
  // its left and right.
  line->object().transform().setLocalEulerAngles({0, 0, 90});
  const auto turned = drawn();  // the band turns with the object
  EXPECT_TRUE(has(turned, {675, 600}));
  EXPECT_TRUE(has(turned, {725, 600}));
}

TEST_F(Lines, MisuseIsLoggedAndSkipped) {
  line->setPositionCount(2);
  line->setPosition(0, {1, 2, 0});
  line->setPosition(2, {9, 9, 9});
  line->setPosition(-1, {9, 9, 9});
  EXPECT_TRUE(loggedContaining("LineRenderer on Path: no point 2 of 2"));
  // The rejected writes neither grow the list nor change its points, and a read out of range gives
  // the zero vector.
  EXPECT_EQ(line->positionCount(), 2);
  EXPECT_EQ(line->getPosition(0), Vec3(1, 2, 0));
  EXPECT_EQ(line->getPosition(5), Vec3(0));

  line->setPositionCount(3);  // keeps the points it had
  EXPECT_EQ(line->getPosition(0), Vec3(1, 2, 0));
  line->setPositionCount(-4);
  EXPECT_EQ(line->positionCount(), 0);
  EXPECT_TRUE(loggedContaining("a point count cannot be negative"));

  line->setPositions({{0, 0, 0}});
  EXPECT_TRUE(drawn().empty());  // one point is no line
  line->setPositions({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}});
  EXPECT_EQ(drawn().size(), 4u);  // a repeated point is skipped
  line->setWidth(-1);
  EXPECT_TRUE(drawn().empty());
}

}  // namespace
