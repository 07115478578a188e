/*
 * Checks where sprites land in pixels, how a camera converts between screen and world, and in
 * which order renderers are drawn. Pixels are reached by two routes: projectedPoints with the
 * camera's worldToScreenMatrix, and RenderSystem::buildWorld, which fills a GeometryBatch with
 * vertices. Both are held to the same hand-computed values, so the predicted points and the drawn
 * geometry have to agree. Pixel results depend on the screen size and the camera size together, so
 * tests that compare pixels set both first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/render/Geometry.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"

using namespace engine;
using render_test::addCamera;
using render_test::spriteFrom;

namespace {

// 1000 x 1000 pixels and a camera of size 5: 100 pixels per world unit, the
// world origin at pixel (500, 500).
class Projection : public testing_support::EngineFixture {
 protected:
  // A camera of size 5 sees 5 units above and 5 below its centre, so 1000 pixels span 10 units.
  // The pixel values expected in the Projection tests rest on these two calls.
  Projection() {
    engine().setScreenSize(1000, 1000);
    camera = addCamera(engine(), 5);
  }
  // Gives the object and its sprite the same name, and parses the drawing from the JSON passed in.
  // Without a parent the object's local transform is also its world transform.
  SpriteRenderer* addSprite(const char* name, const std::string& json, SceneObject* parent = nullptr) {
    SceneObject* o = engine().createObject(name, parent);
    auto* r = o->addComponent<SpriteRenderer>();
    r->setSprite(spriteFrom(json, name));
    return r;
  }
  std::vector<Vec2> project(const SpriteRenderer& r) { return r.projectedPoints(camera->worldToScreenMatrix()); }
  Camera* camera = nullptr;
};

// The right angle sits on the pivot and the two arms point along +x and +y, so a turn, a mirroring
// and a scaling each move the three points differently.
const char* kCorner = R"({"shapes": [{"type": "polygon", "points": [[0,0], [1,0], [0,1]], "fill": "#ffffff"}]})";

void expectPoints(const std::vector<Vec2>& got, const std::vector<Vec2>& want) {
  // A fatal check, because the loop indexes both vectors by the size of the first. It leaves only
  // this helper; the calling test carries on.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-3f) << "point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-3f) << "point " << i;
  }
}

TEST_F(Projection, EveryVertexGoesThroughTheFullWorldTransform) {
  struct Case {
    const char* what;
    Vec3 position, euler, scale;
    std::vector<Vec2> expected;  // the corner's three points in pixels
  };
  const float c60 = 50.f;  // cos 60 degrees x 100 pixels
  // Worked case, "moved and scaled": the origin goes to (500 + 100, 500 - 200) = (600, 300), the x
  // arm becomes 2 units long and ends at 800, the y arm half a unit and ends at 350. The last two
  // cases change only z, which must not alter the pixels: the projection is orthographic and
  // points behind the camera still get coordinates.
  const std::vector<Case> cases = {
      {"unturned", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {{500, 500}, {600, 500}, {500, 600}}},
      {"turned about z", {0, 0, 0}, {0, 0, 90}, {1, 1, 1}, {{500, 500}, {500, 600}, {400, 500}}},
      {"turned about y: foreshortened in x", {0, 0, 0}, {0, 60, 0}, {1, 1, 1},
       {{500, 500}, {500 + c60, 500}, {500, 600}}},
      {"turned about x: foreshortened in y", {0, 0, 0}, {60, 0, 0}, {1, 1, 1},
       {{500, 500}, {600, 500}, {500, 500 + c60}}},
      {"turned about y past a right angle: mirrored", {0, 0, 0}, {0, 180, 0}, {1, 1, 1},
       {{500, 500}, {400, 500}, {500, 600}}},
      {"moved and scaled", {1, -2, 0}, {0, 0, 0}, {2, 0.5f, 1}, {{600, 300}, {800, 300}, {600, 350}}},
      {"far in front of the camera", {0, 0, 500}, {0, 0, 0}, {1, 1, 1}, {{500, 500}, {600, 500}, {500, 600}}},
      {"behind the camera", {0, 0, -50}, {0, 0, 0}, {1, 1, 1}, {{500, 500}, {600, 500}, {500, 600}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpriteRenderer* r = addSprite("Corner", kCorner);
    r->object().transform().setPosition(c.position);
    r->object().transform().setLocalEulerAngles(c.euler);
    r->object().transform().setLocalScale(c.scale);
    expectPoints(project(*r), c.expected);
    // Each case builds its own object, so no transform carries over into the next one.
    engine().destroy(&r->object());
  }
}

TEST_F(Projection, ParentsTurnsAndTheCameraPositionApply) {
  SceneObject* parent = engine().createObject("Parent");
  parent->transform().setPosition({2, 0, 0});
  parent->transform().setLocalEulerAngles({0, 0, 90});
  // The parent's quarter turn carries the child's local (1, 0) to (0, 1), and adding the parent's
  // (2, 0) gives (2, 1). The same turn points the corner's x arm upwards and its y arm to the
  // left.
  SpriteRenderer* r = addSprite("Corner", kCorner, parent);
  r->object().transform().setLocalPosition({1, 0, 0});  // lands at world (2, 1)
  // With the camera centred on (1, 1), the child at (2, 1) is one unit right of the centre, hence
  // pixel (600, 500).
  camera->object().transform().setPosition({1, 1, -10});
  expectPoints(project(*r), {{600, 500}, {600, 600}, {500, 500}});
}

TEST_F(Projection, FlipsMirrorTheDrawingAboutThePivot) {
  SpriteRenderer* r = addSprite("Corner", kCorner);
  // The pivot is at x = 0, so the point at x = 1 goes to -1, which is pixel 400, while the two
  // points on the axis stay put.
  r->flipX = true;
  expectPoints(project(*r), {{500, 500}, {400, 500}, {500, 600}});
}

TEST_F(Projection, PivotIsPlacedAtTheObjectsOrigin) {
  // The pivot is subtracted from each point: (1,1), (2,1), (1,2) become (0,0), (1,0), (0,1), the
  // same pixels as an unturned corner with its pivot at zero.
  SpriteRenderer* r = addSprite("Pivoted", R"({"pivot": [1, 1], "shapes": [
      {"type": "polygon", "points": [[1,1], [2,1], [1,2]], "fill": "#ffffff"}]})");
  expectPoints(project(*r), {{500, 500}, {600, 500}, {500, 600}});
}

TEST_F(Projection, RenderedGeometryMatchesTheProjectedPointsAndFeathersOutside) {
  SpriteRenderer* r = addSprite("Box", R"({"shapes": [{"type": "rect", "size": [2, 2], "fill": "#ff0000"}]})");
  r->object().transform().setLocalEulerAngles({0, 60, 0});
  GeometryBatch exact;
  // With no feather the batch holds just the four corners of the rectangle, so its extent can be
  // measured exactly.
  exact.featherPixels = 0;
  RenderSystem::buildWorld(engine(), camera, 1000, 1000, exact);
  ASSERT_EQ(exact.vertices.size(), 4u);
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (auto& v : exact.vertices) {
    minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
    minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    EXPECT_EQ(v.r, 255);
    EXPECT_EQ(v.g, 0);
  }
  EXPECT_NEAR(maxX - minX, 100.f, 1e-3f);  // 2 units x cos 60 x 100 pixels
  EXPECT_NEAR(maxY - minY, 200.f, 1e-3f);

  // Softened edges: one pixel of transparent ring outside the shape, no more.
  GeometryBatch soft;
  RenderSystem::buildWorld(engine(), camera, 1000, 1000, soft);
  ASSERT_EQ(soft.vertices.size(), 8u);
  // The ring's vertices follow the four of the shape. Their alpha is 0, so the colour fades out
  // across the ring, and each must lie strictly outside the measured width, though by no more than
  // 2 pixels.
  for (size_t i = 4; i < 8; ++i) {
    EXPECT_EQ(soft.vertices[i].a, 0);
    EXPECT_TRUE(soft.vertices[i].x < minX || soft.vertices[i].x > maxX);
    EXPECT_GE(soft.vertices[i].x, minX - 2.f);
    EXPECT_LE(soft.vertices[i].x, maxX + 2.f);
  }
}

TEST_F(Projection, AShakeMovesWhatIsDrawnButNotWhatAPixelMapsTo) {
  addSprite("Box", R"({"shapes": [{"type": "rect", "size": [2, 2], "fill": "#ff0000"}]})");
  // Rebuilds the whole batch on each call, so it can be called before and after the shake to
  // compare the leftmost drawn x.
  auto drawnX = [&] {
    GeometryBatch batch;
    batch.featherPixels = 0;
    RenderSystem::buildWorld(engine(), camera, 1000, 1000, batch);
    float minX = 1e9f;
    for (auto& v : batch.vertices) minX = std::min(minX, v.x);
    return minX;
  };
  const float still = drawnX();
  const Vec3 under = camera->screenToWorld({700, 300});
  camera->shake = {0.25f, 0};
  EXPECT_NEAR(drawnX(), still + 25.f, 1e-3f) << "a quarter unit: 25 pixels";
  // Exact equality is meant here: the shake must not enter these mappings at all, or picking a
  // point on the screen would wobble with the picture.
  EXPECT_EQ(camera->screenToWorld({700, 300}), under);
  EXPECT_EQ(camera->worldToScreen({1, 1, 0}), Vec2(600, 600));
}

TEST_F(Projection, SpriteSeenEdgeOnHasNoArea) {
  SpriteRenderer* r = addSprite("Corner", kCorner);
  r->object().transform().setLocalEulerAngles({0, 90, 0});
  // At 90 degrees the x arm points along z, so the three points share x = 500 and the triangle
  // collapses to a line.
  for (const Vec2& p : project(*r)) EXPECT_NEAR(p.x, 500.f, 1e-3f);
  GeometryBatch batch;
  RenderSystem::buildWorld(engine(), camera, 1000, 1000, batch);
  EXPECT_EQ(batch.vertices.size(), 3u);  // no ring around nothing
}

class CameraMapping : public testing_support::EngineFixture {};

TEST_F(CameraMapping, ScreenToWorldUsesSizePositionAndTheScreensAspect) {
  engine().setScreenSize(1920, 1080);
  Camera* cam = addCamera(engine(), 5, {3, 2, -10});
  // The size fixes the half height, and the aspect ratio stretches it sideways: 5 x 1920 / 1080 is
  // about 8.89 units.
  const float halfWidth = 5.f * 1920.f / 1080.f;
  struct Case {
    Vec2 pixel;
    Vec3 world;
  };
  // For pixel (0, 0) the camera at (3, 2) gives x = 3 - 8.89 and y = 2 - 5 = -3. The camera stands
  // at z = -10, yet results lie on the plane z = 0.
  const std::vector<Case> cases = {
      {{960, 540}, {3, 2, 0}},
      {{0, 0}, {3 - halfWidth, -3, 0}},
      {{1920, 1080}, {3 + halfWidth, 7, 0}},
      {{960, 1080}, {3, 7, 0}},  // y grows upwards from the bottom-left origin
  };
  for (const Case& c : cases) {
    const Vec3 w = cam->screenToWorld(c.pixel);
    EXPECT_NEAR(w.x, c.world.x, 1e-4f);
    EXPECT_NEAR(w.y, c.world.y, 1e-4f);
    EXPECT_NEAR(w.z, c.world.z, 1e-4f);
    // The way back must return the pixel it started from, so the two mappings are held to be
    // inverses.
    const Vec2 back = cam->worldToScreen(w);
    EXPECT_NEAR(back.x, c.pixel.x, 1e-2f);
    EXPECT_NEAR(back.y, c.pixel.y, 1e-2f);
  }
  // The mapping follows a resized screen.
  engine().setScreenSize(1000, 1000);
  // On a square screen the half width is 5 again, so the right edge is 3 + 5 = 8, with no call on
  // the camera in between.
  EXPECT_NEAR(cam->screenToWorld({1000, 500}).x, 8.f, 1e-4f);
}

TEST_F(CameraMapping, MainIsTheLiveCameraMarkedMain) {
  EXPECT_EQ(Camera::main(), nullptr);
  SceneObject* other = engine().createObject("Other");
  other->addComponent<Camera>();
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* cam = addCamera(engine(), 5);
  EXPECT_EQ(Camera::main(), cam);
  cam->object().setActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  // Made active again first, so that the disabled component alone explains the last null.
  cam->object().setActive(true);
  cam->setEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

class Sorting : public testing_support::EngineFixture {};

TEST_F(Sorting, ByLayerThenOrderThenHierarchy) {
  // Objects are added in an order unlike the expected one, so creation order alone cannot pass the
  // test.
  auto add = [&](const char* name, int layer, int order) -> Renderer* {
    SceneObject* o = engine().createObject(name);
    Renderer* r = o->addComponent<SpriteRenderer>();
    r->sortingLayer = layer;
    r->orderInLayer = order;
    return r;
  };
  add("Front", 2, 0);
  add("BackLate", 0, 5);
  add("Middle", 1, -3);
  add("BackEarly", 0, 1);
  Renderer* disabled = add("Disabled", 0, 0);
  disabled->setEnabled(false);
  add("TieA", 1, 0);
  add("TieB", 1, 0);
  // Sprites, lines and particles share one order: the line sorts among the sprites of layer 1, and
  // the particles' layer -1 puts them before layer 0.
  SceneObject* lineObj = engine().createObject("Line");
  auto* line = lineObj->addComponent<LineRenderer>();
  line->sortingLayer = 1, line->orderInLayer = 7;
  SceneObject* fx = engine().createObject("Sparks");
  auto* particles = fx->addComponent<ParticleSystem>();
  particles->sortingLayer = -1;
  SceneObject* hidden = engine().createObject("Hidden");
  hidden->addComponent<SpriteRenderer>();
  hidden->setActive(false);

  std::vector<std::string> names;
  // The disabled renderer and the one on an inactive object must be absent. TieA and TieB have
  // equal keys and keep the order in which they were created.
  for (Renderer* r : RenderSystem::drawOrder(engine())) names.push_back(r->object().name());
  EXPECT_EQ(names, (std::vector<std::string>{"Sparks", "BackEarly", "BackLate", "Middle", "TieA", "TieB", "Line",
                                             "Front"}));
}

}  // namespace
