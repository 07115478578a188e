// GeometryBatch::draw takes shortcuts through SDL's software renderer (opaque
// triangles unblended, rectangles as filled rectangles); every picture must be
// the one its triangles give when each is blended, as SDL draws them plainly:
// the same pixels, with translucent rectangles' colours within 2 of 255 (SDL
// blends a triangle through a surface of its own, a little darker).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "SoftwareScreen.h"
#include "engine/render/Geometry.h"

using namespace engine;
using testing_support::SoftwareScreen;

namespace {

constexpr int kScreenW = 160, kScreenH = 120;

// Something to blend over: a stripe of colours and an opaque band.
void background(SDL_Renderer* r) {
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
  for (int x = 0; x < kScreenW; x += 8) {
    SDL_SetRenderDrawColor(r, static_cast<Uint8>(x), static_cast<Uint8>(255 - x), 90, 255);
    const SDL_Rect stripe{x, 0, 8, kScreenH};
    SDL_RenderFillRect(r, &stripe);
  }
}

// Every triangle of the batch in one blended SDL_RenderGeometryRaw call.
void drawPlainly(const GeometryBatch& batch, SDL_Renderer* r) {
  std::vector<GeometryVertex> v(batch.vertices);
  for (auto& p : v) p.y = static_cast<float>(kScreenH) - p.y;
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
       b.rect({0, 0}, {kScreenW, kScreenH}, kFaintWhite);
       b.polygon({{20, 10}, {140, 30}, {100, 110}, {30, 90}}, kRed);
       b.rect({60.5f, 40.5f}, {150.5f, 80.5f}, kHalfBlue);
       b.lineStrip({{5, 100}, {80, 20}, {155, 100}}, 6.f, Color{0.2f, 0.8f, 0.3f, 1});
       b.polygon({{70, 70}, {130, 60}, {110, 115}}, kHalfBlue);
       b.rect({10, 10}, {40, 40}, kRed);
     }},
    {"opaque triangles, thin, overlapping, past the edges", true, [](GeometryBatch& b) {
       // Corners on fractions, whole pixels and negative fractions, both windings;
       // each colour is used by a run of triangles and then again later.
       unsigned seed = 12345;
       auto next = [&seed](float lo, float hi) {
         seed = seed * 1103515245u + 12345u;
         return lo + (hi - lo) * static_cast<float>((seed >> 8) & 0xffff) / 65535.f;
       };
       const Color colours[] = {kRed, Color{0.2f, 0.8f, 0.3f, 1}, Color{0.1f, 0.3f, 0.9f, 1}};
       for (int i = 0; i < 300; ++i) {
         const Color& c = colours[(i / 7) % 3];
         const bool whole = i % 5 == 0;
         auto corner = [&] {
           Vec2 p(next(-60, kScreenW + 60), next(-60, kScreenH + 60));
           return whole ? Vec2(std::round(p.x), std::round(p.y)) : p;
         };
         const Vec2 a = corner(), d = corner();
         // Every third one a sliver: its last corner just off the line through the others.
         const Vec2 e = i % 3 == 0 ? a + (d - a) * next(0.1f, 0.9f) + Vec2(next(-1.5f, 1.5f), next(-1.5f, 1.5f)) : corner();
         b.addTriangle(b.addVertex(a, c), b.addVertex(d, c), b.addVertex(e, c));
       }
       // Last, over them: two triangles making an axis-aligned rectangle, wound
       // so SDL fills it as one, after a triangle or two.
       for (int i = 0; i < 40; ++i) {
         const Color& c = colours[i % 3];
         const Vec2 lo(next(-20, kScreenW), next(-20, kScreenH)), hi = lo + Vec2(next(1, 20), next(1, 16));
         for (int k = 0; k < 1 + i % 2; ++k)
           b.addTriangle(b.addVertex(lo, c), b.addVertex(lo + Vec2(next(-9, 9), next(-9, 9)), c),
                         b.addVertex(hi + Vec2(next(-9, 9), next(-9, 9)), c));
         const int p = b.addVertex(Vec2(lo.x, hi.y), c), q = b.addVertex(lo, c);
         const int r = b.addVertex(Vec2(hi.x, lo.y), c), s = b.addVertex(hi, c);
         b.addTriangle(p, q, r);
         b.addTriangle(r, s, p);
       }
     }},
    {"translucent slivers, fans and rectangles", true, [](GeometryBatch& b) {
       // Long thin triangles with colours fading along them, over each other and
       // past the screen's edges, among translucent rectangles made of two triangles.
       unsigned seed = 777;
       auto next = [&seed](float lo, float hi) {
         seed = seed * 1103515245u + 12345u;
         return lo + (hi - lo) * static_cast<float>((seed >> 8) & 0xffff) / 65535.f;
       };
       for (int i = 0; i < 200; ++i) {
         const Color c0{next(0, 1), next(0, 1), next(0, 1), next(0.05f, 1)};
         const Color c1{next(0, 1), next(0, 1), next(0, 1), i % 4 == 0 ? 0.f : next(0, 1)};
         const Vec2 a(next(-40, kScreenW + 40), next(-40, kScreenH + 40)), d(next(-40, kScreenW + 40), next(-40, kScreenH + 40));
         const Vec2 e = i % 2 == 0 ? a + (d - a) * next(0.1f, 0.9f) + Vec2(next(-3, 3), next(-3, 3))
                                   : Vec2(next(-40, kScreenW + 40), next(-40, kScreenH + 40));
         b.addTriangle(b.addVertex(a, c0), b.addVertex(d, c1), b.addVertex(e, c1));
         if (i % 9 == 0) {
           const Vec2 lo(next(0, kScreenW), next(0, kScreenH)), hi = lo + Vec2(next(1, 40), next(1, 30));
           const int p = b.addVertex(Vec2(lo.x, hi.y), c0), q = b.addVertex(lo, c0);
           const int r = b.addVertex(Vec2(hi.x, lo.y), c0), s = b.addVertex(hi, c0);
           b.addTriangle(p, q, r);
           b.addTriangle(r, s, p);
         }
       }
       b.polygon({{-30, 5}, {190, 12}, {185, 14}, {60, 9}}, Color{0.9f, 0.9f, 0.2f, 0.6f});
     }},
};

TEST(GeometryDraw, EveryShapeDrawsThePixelsOfItsBlendedTriangles) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoftwareScreen fast(kScreenW, kScreenH), plain(kScreenW, kScreenH);
    ASSERT_TRUE(fast.ok() && plain.ok()) << SDL_GetError();
    GeometryBatch batch;
    c.build(batch);
    background(fast.renderer());
    batch.draw(fast.renderer(), kScreenH);
    fast.flush();
    background(plain.renderer());
    drawPlainly(batch, plain.renderer());
    plain.flush();
    int differ = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < kScreenH; ++y)
      for (int x = 0; x < kScreenW; ++x) {
        const SDL_Color a = fast.at(x, y), b = plain.at(x, y);
        const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        if (d > (c.exact ? 0 : 2) && differ++ == 0) firstX = x, firstY = y;
      }
    EXPECT_EQ(differ, 0) << "first at (" << firstX << ", " << firstY << ")";
  }
}

// Points far off any screen (a huge scale, a camera of tiny size) become pixels
// without a float-to-int conversion that overflows: what is on screen is drawn.
TEST(GeometryDraw, ShapesReachingFarOffTheScreenDrawWhatIsOnIt) {
  const Vec2 far[] = {{-1e12f, 10}, {1e12f, 50}};
  SoftwareScreen screen(kScreenW, kScreenH);
  ASSERT_TRUE(screen.ok()) << SDL_GetError();
  GeometryBatch batch;
  batch.rect(far[0], far[1], kRed);                         // a band across the whole screen
  batch.rect({-3e38f, -3e38f}, {3e38f, 5}, kRed);           // the bottom rows, from beyond a float's reach
  background(screen.renderer());
  batch.draw(screen.renderer(), kScreenH);
  screen.flush();
  // Under the sanitizers a conversion that overflowed would stop here; and
  // nothing is drawn beside the bands (rows 0 to 4 and 10 to 49 from the bottom).
  int stray = 0;
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      const SDL_Color c = screen.at(x, y);
      const int row = kScreenH - 1 - y;
      stray += c.r == 255 && c.g == 0 && c.b == 0 && !(row < 5 || (row >= 10 && row < 50));
    }
  EXPECT_EQ(stray, 0);
}

// The shortcut follows SDL's software renderer drawing batch pixels 1:1: with
// a scale the renderer rasterises the scaled triangles, and every shape comes
// out as its triangles drawn plainly on that renderer.
TEST(GeometryDraw, AScaledSoftwareRendererGetsEveryShapeAsItsTrianglesDrawnPlainly) {
  constexpr int kScale = 2;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoftwareScreen fast(kScreenW * kScale, kScreenH * kScale), plain(kScreenW * kScale, kScreenH * kScale);
    ASSERT_TRUE(fast.ok() && plain.ok()) << SDL_GetError();
    GeometryBatch batch;
    c.build(batch);
    for (SoftwareScreen* s : {&fast, &plain}) {
      SDL_RenderSetScale(s->renderer(), kScale, kScale);
      background(s->renderer());
    }
    batch.draw(fast.renderer(), kScreenH);
    fast.flush();
    drawPlainly(batch, plain.renderer());
    plain.flush();
    int differ = 0;
    for (int y = 0; y < kScreenH * kScale; ++y)
      for (int x = 0; x < kScreenW * kScale; ++x) {
        const SDL_Color a = fast.at(x, y), b = plain.at(x, y);
        differ += std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > 0;
      }
    EXPECT_EQ(differ, 0);
  }
}

// Every value of every channel beneath, each channel in a different order.
void ramp(SDL_Renderer* r) {
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      const int v = (y * kScreenW + x) % 256;
      SDL_SetRenderDrawColor(r, static_cast<Uint8>(v), static_cast<Uint8>(255 - v), static_cast<Uint8>((v * 37 + y) % 256),
                             255);
      SDL_RenderDrawPoint(r, x, y);
    }
}

// On a window's screen SDL's software renderer draws into the window's own
// pixels, and a large translucent rectangle is blended there by looking SDL's
// blend up: every case, and a screen-sized rectangle in each of a few colours
// over every value of every channel, comes out as SDL draws it on a surface,
// pixel for pixel, inside a viewport too.
TEST(GeometryDraw, AWindowsSoftwareScreenGetsTheSamePixelsAsSdlsOwn) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("geometry", 0, 0, kScreenW, kScreenH, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  ASSERT_NE(r, nullptr) << SDL_GetError();
  auto pixels = [](SDL_Renderer* renderer) {
    std::vector<Uint32> px(kScreenW * kScreenH);
    SDL_RenderSetViewport(renderer, nullptr);
    EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), kScreenW * 4), 0) << SDL_GetError();
    for (Uint32& p : px) p &= 0xffffffu;
    return px;
  };
  struct Picture {
    const char* name;
    std::function<void(SDL_Renderer*)> draw;
  };
  std::vector<Picture> pictures;
  for (const Case& c : kCases)
    pictures.push_back({c.name, [&c](SDL_Renderer* renderer) {
                          GeometryBatch batch;
                          c.build(batch);
                          background(renderer);
                          batch.draw(renderer, kScreenH);
                        }});
  for (const Color& colour : {kHalfBlue, kFaintWhite, Color{0.8f, 0.1f, 0.6f, 0.97f}, Color{0.04f, 0.1f, 0.16f, 0.33f}})
    pictures.push_back({"a screen-sized rectangle over every value", [colour](SDL_Renderer* renderer) {
                          ramp(renderer);
                          GeometryBatch batch;
                          batch.rect({0, 0}, {kScreenW, kScreenH}, colour);
                          batch.rect({10.5f, 7.25f}, {150.75f, 100.5f}, colour);
                          batch.draw(renderer, kScreenH);
                        }});
  pictures.push_back({"large translucent rectangles of two triangles among slivers", [](SDL_Renderer* renderer) {
                        ramp(renderer);
                        GeometryBatch batch;
                        const Color colours[] = {kHalfBlue, kFaintWhite, Color{0.9f, 0.5f, 0.1f, 0.7f}};
                        for (int i = 0; i < 9; ++i) {
                          const Color& c = colours[i % 3];
                          // A sliver drawn in bands first, then a rectangle SDL fills from its two triangles.
                          const Vec2 a(-10.f + 17.3f * i, 3.5f), d(150.f - 9.1f * i, 118.2f);
                          batch.addTriangle(batch.addVertex(a, c), batch.addVertex(d, c),
                                            batch.addVertex(d + Vec2(2.7f, -1.3f), Color{c.r, c.g, c.b, 0}));
                          const Vec2 lo(-25.4f + 11.6f * i, -12.2f + 9.7f * i), hi = lo + Vec2(90.6f, 70.3f);
                          const int p = batch.addVertex(Vec2(lo.x, hi.y), c), q = batch.addVertex(lo, c);
                          const int r = batch.addVertex(Vec2(hi.x, lo.y), c), t = batch.addVertex(hi, c);
                          batch.addTriangle(p, q, r);
                          batch.addTriangle(r, t, p);
                        }
                        batch.draw(renderer, kScreenH);
                      }});
  pictures.push_back({"in a viewport, past its edges", [](SDL_Renderer* renderer) {
                        ramp(renderer);
                        const SDL_Rect view{13, 9, 120, 90};
                        SDL_RenderSetViewport(renderer, &view);
                        GeometryBatch batch;
                        batch.rect({-30, -20}, {200, 70.5f}, kHalfBlue);
                        batch.draw(renderer, view.h);
                      }});
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.name);
    SoftwareScreen plain(kScreenW, kScreenH);
    ASSERT_TRUE(plain.ok()) << SDL_GetError();
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderSetViewport(r, nullptr);
    SDL_RenderClear(r);
    plain.clear();
    p.draw(r);
    p.draw(plain.renderer());
    const std::vector<Uint32> mine = pixels(r), sdls = pixels(plain.renderer());
    int differ = 0;
    size_t first = 0;
    for (size_t i = 0; i < mine.size(); ++i)
      if (mine[i] != sdls[i] && differ++ == 0) first = i;
    EXPECT_EQ(differ, 0) << "first at (" << first % kScreenW << ", " << first / kScreenW << "): " << std::hex << mine[first]
                         << " for SDL's " << sdls[first];
    SDL_RenderPresent(r);
  }
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A renderer that rasterises by its own rules (a GPU one, in a window) takes
// none of the shortcuts worked out for the software renderer: every shape
// comes out as its triangles drawn plainly on that same renderer. Runs where
// a window can open (scripts/test runs this under Xvfb); skipped elsewhere.
TEST(GeometryDraw, AGpuRendererDrawsEveryShapeAsItsTrianglesDrawnPlainly) {
  if (std::getenv("QUIVER_WINDOW_TESTS") == nullptr) GTEST_SKIP() << "set QUIVER_WINDOW_TESTS=1 with a display";
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("geometry", 0, 0, kScreenW, kScreenH, 0);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  SDL_RendererInfo info{};
  if (!r || SDL_GetRendererInfo(r, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE)) {
    if (r) SDL_DestroyRenderer(r);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    GTEST_SKIP() << "no GPU renderer here";
  }
  auto picture = [&](auto&& draw) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    background(r);
    draw();
    std::vector<Uint32> px(kScreenW * kScreenH);
    SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), kScreenW * 4);
    SDL_RenderPresent(r);
    return px;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    GeometryBatch batch;
    c.build(batch);
    const std::vector<Uint32> fast = picture([&] { batch.draw(r, kScreenH); });
    const std::vector<Uint32> plain = picture([&] { drawPlainly(batch, r); });
    int differ = 0;
    for (size_t i = 0; i < fast.size(); ++i) {
      int d = 0;
      for (int shift : {0, 8, 16})
        d = std::max(d, std::abs(static_cast<int>((fast[i] >> shift) & 0xff) - static_cast<int>((plain[i] >> shift) & 0xff)));
      differ += d > 2;
    }
    EXPECT_EQ(differ, 0);
  }
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
