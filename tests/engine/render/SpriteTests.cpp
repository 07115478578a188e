/*
 * Checks how JSON sprite definitions turn into coloured triangle meshes, and how a renderer
 * component picks up sprites by name. The SpriteData tests hand JSON straight to the parser and
 * look either at the error text or at the points, triangles, colours and bounds that come back.
 * The SpriteAssets test goes the longer way, through a JSON file in a temporary assets folder and
 * a live engine, so name lookup, logging and the fallback to the previous sprite take part as
 * well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "TempAssets.h"
#include "engine/data/Assets.h"
#include "engine/render/Geometry.h"

using namespace engine;

namespace {

// Uses EXPECT, not ASSERT, because GoogleTest's ASSERT macros need a function returning void. If
// the sprite parses after all, the test is marked failed and the error text still goes back to the
// caller.
std::string parseError(const std::string& json) {
  std::string error;
  auto sprite = Sprite::fromJson("Bad", Json::parse(json), error);
  EXPECT_FALSE(sprite) << json;
  return error;
}

TEST(SpriteData, MalformedDefinitionsNameWhatIsWrong) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Messages begin with the path to the bad value, counted from 0: "shapes/0/points/2" is the
  // third point of the first shape.
  const std::vector<Case> cases = {
      {R"([1, 2])", "a sprite must be an object with \"shapes\""},
      {R"({"shapes": []})", "shapes: must be a non-empty array of shapes"},
      {R"({"shapes": [{"type": "circle", "radius": 1, "fill": "#fff"}]})",
       "shapes/0/fill: expected a colour"},
      {R"({"shapes": [{"type": "star", "fill": "#ffffff"}]})", "shapes/0/type: \"star\" is not a shape"},
      {R"({"shapes": [{"fill": "#ffffff"}]})", "shapes/0/type: is missing"},
      {R"({"shapes": [{"type": "circle", "fill": "#ffffff"}]})", "shapes/0/radius: is missing"},
      {R"({"shapes": [{"type": "circle", "radius": -1, "fill": "#ffffff"}]})",
       "shapes/0/radius: must be greater than 0"},
      {R"({"shapes": [{"type": "rect", "size": [1, 0], "fill": "#ffffff"}]})",
       "shapes/0/size: must be greater than 0 in both x and y"},
      {R"({"shapes": [{"type": "rect", "size": [1, 1]}]})", "shapes/0/fill: a shape needs a \"fill\" or an \"outline\""},
      {R"({"shapes": [{"type": "polygon", "points": [[0,0], [1,0]], "fill": "#ffffff"}]})",
       "shapes/0/points: needs at least 3 points"},
      {R"({"shapes": [{"type": "polygon", "points": [[0,0], [1,0], [1]], "fill": "#ffffff"}]})",
       "shapes/0/points/2: must be [x, y]"},
      {R"({"shapes": [{"type": "line", "points": [[0,0], [1,0]], "width": 0, "color": "#ffffff"}]})",
       "shapes/0/width: must be greater than 0"},
      {R"({"shapes": [{"type": "circle", "radius": 1, "fill": "#ffffff", "colour": "#000000"}]})",
       "shapes/0/colour: is not a key of this shape"},
      {R"({"shapes": [{"type": "circle", "radius": 1, "fill": "#ffffff"}], "scale": 2})",
       "scale: is not a key of a sprite"},
      {R"({"pivot": [0], "shapes": [{"type": "circle", "radius": 1, "fill": "#ffffff"}]})", "pivot: must be [x, y]"},
      {R"({"shapes": [{"type": "circle", "radius": 1, "fill": "#ffffff"}, 7]})", "shapes/1: must be an object"},
  };
  for (const Case& c : cases) {
    const std::string error = parseError(c.json);
    // rfind with position 0 can match only at the very start, so this is a prefix test: a message
    // may go on after the expected words, but the path must come first.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.json << "\n  gave: " << error;
  }
}

// Adds up the triangles' areas, each half the absolute cross product of two edges. The absolute
// value makes winding irrelevant, and it also means overlapping triangles are counted twice, so a
// doubled region shows up as too large a sum.
float area(const ShapeMesh& m) {
  float a = 0;
  for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
    const Vec2 p = m.points[m.triangles[i]], q = m.points[m.triangles[i + 1]], r = m.points[m.triangles[i + 2]];
    a += std::abs((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) * 0.5f;
  }
  return a;
}

TEST(SpriteData, ShapesAreCoveredExactlyByTheirTriangles) {
  struct Case {
    const char* what;
    const char* shape;
    float area;
  };
  const float pi = 3.14159265f;
  // The areas are worked out by hand: the L is a 2 x 2 square less a 1 x 1 corner, 3; the arrow
  // head is a triangle of 2 less a notch of 1. Rounding by 0.5 takes (4 - pi) * 0.25 off the
  // square.
  const std::vector<Case> cases = {
      {"concave L, clockwise", R"({"type": "polygon", "points": [[0,0], [0,2], [1,2], [1,1], [2,1], [2,0]]})", 3.f},
      {"concave arrow head", R"({"type": "polygon", "points": [[0,0], [2,-1], [1,0], [2,1]]})", 1.f},
      {"rectangle", R"({"type": "rect", "center": [5, 5], "size": [2, 3]})", 6.f},
      {"rounded rectangle", R"({"type": "rect", "size": [2, 2], "radius": 0.5})", 4.f - (1.f - pi / 4.f)},
      {"circle", R"({"type": "circle", "radius": 1})", pi},
      {"ellipse", R"({"type": "ellipse", "radii": [2, 1], "rotation": 30})", 2 * pi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json shape = Json::parse(c.shape);
    // A shape needs a fill or an outline to be accepted; a fill alone gives exactly one mesh to
    // measure.
    shape["fill"] = "#ffffff";
    std::string error;
    auto sprite = Sprite::fromJson("S", Json{{"shapes", Json::array({shape})}}, error);
    ASSERT_TRUE(sprite) << error;
    ASSERT_EQ(sprite->meshes().size(), 1u);
    // Flat triangles can only come near a curved edge, hence the tolerance of one per cent, about
    // 0.03 for the circle.
    EXPECT_NEAR(area(sprite->meshes()[0]), c.area, c.area * 0.01f);
  }
}

TEST(SpriteData, OutlinesLinesPivotAndColours) {
  auto sprite = render_test::spriteFrom(R"({"pivot": [1, 0], "shapes": [
      {"type": "rect", "size": [2, 2], "fill": [1, 0, 0], "outline": "#00ff0080", "outlineWidth": 0.2},
      {"type": "line", "points": [[0, 0], [4, 0]], "width": 0.5, "color": "#0000ff"}]})");
  ASSERT_TRUE(sprite);
  const auto& meshes = sprite->meshes();
  ASSERT_EQ(meshes.size(), 3u);  // fill, outline band, line
  EXPECT_EQ(meshes[0].color, (Color{1, 0, 0, 1}));
  // The last two hex digits are alpha: 0x80 is 128, about 0.502.
  EXPECT_NEAR(meshes[1].color.a, 128.f / 255.f, 1e-6f);
  // The band straddles the edge: 0.1 out and 0.1 in.
  EXPECT_NEAR(area(meshes[1]), 2.2f * 2.2f - 1.8f * 1.8f, 1e-3f);
  EXPECT_NEAR(area(meshes[2]), 4.f * 0.5f, 1e-4f);
  // Everything is relative to the pivot.
  EXPECT_NEAR(sprite->boundsMin().x, -2.1f, 1e-4f);
  // The line ends at x = 4, which is 3 from the pivot at x = 1; its width adds nothing beyond its
  // ends. The left bound is the rect's -1, less 0.1 of outline, less 1 for the pivot.
  EXPECT_NEAR(sprite->boundsMax().x, 3.f, 1e-4f);
  EXPECT_NEAR(sprite->boundsMax().y, 1.1f, 1e-4f);
}

class SpriteAssets : public testing_support::EngineFixture {
 protected:
  testing_support::TempAssets assets;
};

TEST_F(SpriteAssets, RenderersSwapSpritesByNameAndKeepTheOldOneOnABadName) {
  // "Broken" lacks its radius. The other two names must still load from the same file.
  assets.write("sprites/shapes.json", R"({
      "Dot": {"shapes": [{"type": "circle", "radius": 0.5, "fill": "#ffffff"}]},
      "Bar": {"shapes": [{"type": "rect", "size": [3, 0.2], "fill": "#ffffff"}]},
      "Broken": {"shapes": [{"type": "circle", "fill": "#ffffff"}]}})");
  SceneObject* o = engine().createObject("Thing");
  auto* r = o->addComponent<SpriteRenderer>();
  r->setSprite("Dot");
  ASSERT_TRUE(r->sprite());
  EXPECT_EQ(r->sprite().name, "Dot");
  r->setSprite("Bar");
  EXPECT_EQ(r->sprite().name, "Bar");
  EXPECT_NEAR(r->sprite()->size().x, 3.f, 1e-5f);

  // Both an unknown name and a definition that fails to parse leave "Bar" in place; the log tells
  // the two apart.
  r->setSprite("Nothing");
  EXPECT_EQ(r->sprite().name, "Bar");
  EXPECT_TRUE(loggedContaining("no sprites asset named \"Nothing\""));
  r->setSprite("Broken");
  EXPECT_EQ(r->sprite().name, "Bar");
  EXPECT_TRUE(loggedContaining("sprites/shapes.json: /Broken: shapes/0/radius: is missing"));

  // An empty reference, unlike a bad name, does clear the sprite, and the renderer then adds no
  // geometry.
  r->setSprite(AssetRef<Sprite>());
  GeometryBatch batch;
  r->appendGeometry(batch, Mat4(1.f));
  EXPECT_TRUE(batch.empty());
}

}  // namespace
