// GeometryBatch::draw takes shortcuts through SDL's software renderer (opaque
// triangles unblended, rectangles as filled rectangles); every picture must be
// the one its triangles give when each is blended, as SDL draws them plainly:
// the same pixels, with translucent rectangles' colours within 2 of 255 (SDL
// blends a triangle through a surface of its own, a little darker).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "SoftwareScreen.h"
#include "engine/render/Geometry.h"

using namespace engine;
using testing_support::SoftwareScreen;

namespace {

constexpr int kW = 160, kH = 120;

// Something to blend over: a stripe of colours and an opaque band.
void background(SDL_Renderer* r) {
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
  for (int x = 0; x < kW; x += 8) {
    SDL_SetRenderDrawColor(r, static_cast<Uint8>(x), static_cast<Uint8>(255 - x), 90, 255);
    const SDL_Rect stripe{x, 0, 8, kH};
    SDL_RenderFillRect(r, &stripe);
  }
}

// Every triangle of the batch in one blended SDL_RenderGeometryRaw call.
void drawPlainly(const GeometryBatch& batch, SDL_Renderer* r) {
  std::vector<GeometryVertex> v(batch.vertices);
  for (auto& p : v) p.y = static_cast<float>(kH) - p.y;
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  const auto* base = reinterpret_cast<const Uint8*>(v.data());
  SDL_RenderGeometryRaw(r, nullptr, &v[0].x, sizeof(GeometryVertex),
                        reinterpret_cast<const SDL_Color*>(base + offsetof(GeometryVertex, r)), sizeof(GeometryVertex),
                        nullptr, 0, static_cast<int>(v.size()), batch.indices.data(),
                        static_cast<int>(batch.indices.size()), sizeof(int));
}

struct Case {
  const char* name;
  bool exact;  // no translucent rect
  void (*build)(GeometryBatch&);
};

const Color kRed{0.9f, 0.2f, 0.1f, 1}, kHalfBlue{0.1f, 0.3f, 0.9f, 0.5f}, kFaintWhite{1, 1, 1, 0.2f};

const Case kCases[] = {
    {"opaque rect on whole pixels", true, [](GeometryBatch& b) { b.rect({10, 20}, {90, 70}, kRed); }},
    {"opaque shapes", true, [](GeometryBatch& b) {
       b.polygon({{20, 10}, {140, 30}, {100, 110}, {30, 90}}, kRed);
       b.lineStrip({{5, 100}, {80, 20}, {155, 100}}, 6.f, Color{0.2f, 0.8f, 0.3f, 1});
     }},
    {"opaque rect on fractions", true, [](GeometryBatch& b) { b.rect({10.4f, 20.7f}, {90.6f, 70.2f}, kRed); }},
    {"translucent rect on fractions", false, [](GeometryBatch& b) { b.rect({5.5f, 9.25f}, {120.75f, 100.5f}, kHalfBlue); }},
    {"rect over the screen's edges", false, [](GeometryBatch& b) { b.rect({-20.3f, -7.6f}, {200.2f, 60.4f}, kFaintWhite); }},
    {"thin and empty rects", false, [](GeometryBatch& b) {
       b.rect({30.2f, 30}, {30.9f, 80}, kRed);
       b.rect({40, 40.1f}, {100, 40.8f}, kHalfBlue);
       b.rect({50, 50}, {50, 90}, kRed);
     }},
    {"feathered shapes between rects", false, [](GeometryBatch& b) {
       b.rect({0, 0}, {kW, kH}, kFaintWhite);
       b.polygon({{20, 10}, {140, 30}, {100, 110}, {30, 90}}, kRed);
       b.rect({60.5f, 40.5f}, {150.5f, 80.5f}, kHalfBlue);
       b.lineStrip({{5, 100}, {80, 20}, {155, 100}}, 6.f, Color{0.2f, 0.8f, 0.3f, 1});
       b.polygon({{70, 70}, {130, 60}, {110, 115}}, kHalfBlue);
       b.rect({10, 10}, {40, 40}, kRed);
     }},
};

TEST(GeometryDraw, EveryShapeDrawsThePixelsOfItsBlendedTriangles) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoftwareScreen fast(kW, kH), plain(kW, kH);
    ASSERT_TRUE(fast.ok() && plain.ok()) << SDL_GetError();
    GeometryBatch batch;
    c.build(batch);
    background(fast.renderer());
    batch.draw(fast.renderer(), kH);
    fast.flush();
    background(plain.renderer());
    drawPlainly(batch, plain.renderer());
    plain.flush();
    int differ = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const SDL_Color a = fast.at(x, y), b = plain.at(x, y);
        const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        if (d > (c.exact ? 0 : 2) && differ++ == 0) firstX = x, firstY = y;
      }
    EXPECT_EQ(differ, 0) << "first at (" << firstX << ", " << firstY << ")";
  }
}

}  // namespace
