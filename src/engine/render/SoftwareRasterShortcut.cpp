#include "engine/render/SoftwareRasterShortcut.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/render/Geometry.h"

namespace engine {

namespace {
// SDL's software renderer fills a triangle by testing the centre of every pixel
// of its bounding box against its edges, so a long thin triangle costs its whole
// box. The same pixels of an opaque one-colour triangle are found here row by
// row, the way SDL finds them: corners cut towards zero to whole pixels, doubled
// (SDL works in half pixels), centres tested against each edge and a centre on
// an edge kept by the top-left rule. Each run of rows with the same span becomes
// one rectangle, filled unblended with the triangle's colour.
int64_t floorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

struct HalfPixel {
  int64_t x, y;
};

int64_t edgeCross(HalfPixel a, HalfPixel b, int64_t cx, int64_t cy) {
  return (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x);
}

bool topLeft(HalfPixel a, HalfPixel b, bool clockwise) {
  if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
  return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

// False when a corner is too far out to follow SDL's 32-bit arithmetic exactly
// (or is not a number): such a triangle is left to SDL.
template <class Rect>
bool opaqueTriangleRects(const GeometryVertex* const corner[3], int viewW, int viewH, std::vector<Rect>& out) {
  constexpr float kLimit = 8000.f;
  HalfPixel d[3];
  for (int i = 0; i < 3; ++i) {
    const float x = corner[i]->x, y = corner[i]->y;
    if (!(std::abs(x) < kLimit && std::abs(y) < kLimit)) return false;
    d[i] = HalfPixel{2 * static_cast<int64_t>(static_cast<int>(x)), 2 * static_cast<int64_t>(static_cast<int>(y))};
  }
  const int64_t area = edgeCross(d[0], d[1], d[2].x, d[2].y);
  if (area == 0) return true;  // a flat triangle fills nothing
  const bool clockwise = area > 0;
  const int64_t sign = clockwise ? 1 : -1;
  const int64_t minX = std::min({d[0].x, d[1].x, d[2].x}) / 2, maxX = std::max({d[0].x, d[1].x, d[2].x}) / 2;
  const int64_t minY = std::min({d[0].y, d[1].y, d[2].y}) / 2, maxY = std::max({d[0].y, d[1].y, d[2].y}) / 2;
  const int64_t x0 = std::max<int64_t>(minX, 0), x1 = std::min<int64_t>(maxX, viewW);  // columns [x0, x1)
  const int64_t y0 = std::max<int64_t>(minY, 0), y1 = std::min<int64_t>(maxY, viewH);  // rows [y0, y1)
  // Edge k runs from p to q; a centre (X, Y) is inside when
  // sign * cross(p, q, X, Y) + bias >= 0 for all three.
  const HalfPixel p[3] = {d[1], d[2], d[0]}, q[3] = {d[2], d[0], d[1]};
  int64_t bias[3];
  for (int k = 0; k < 3; ++k) bias[k] = topLeft(p[k], q[k], clockwise) ? 0 : -1;
  Rect* open = nullptr;
  for (int64_t y = y0; y < y1; ++y) {
    const int64_t cy = 2 * y + 1;
    int64_t lo = x0, hi = x1 - 1;  // columns kept, inclusive
    for (int k = 0; k < 3 && lo <= hi; ++k) {
      // sign * ((qx - px) * (cy - py) - (qy - py) * (2x + 1 - px)) + bias >= 0,
      // that is slope * x <= limit.
      const int64_t slope = sign * 2 * (q[k].y - p[k].y);
      const int64_t limit = sign * ((q[k].x - p[k].x) * (cy - p[k].y) - (q[k].y - p[k].y) * (1 - p[k].x)) + bias[k];
      if (slope == 0) {
        if (limit < 0) hi = lo - 1;
      } else if (slope > 0) {
        hi = std::min(hi, floorDiv(limit, slope));
      } else {
        lo = std::max(lo, -floorDiv(limit, -slope));  // x >= ceil(limit / slope)
      }
    }
    if (lo > hi) {
      open = nullptr;
      continue;
    }
    if (open && open->x == lo && open->w == hi - lo + 1 && open->y + open->h == y) {
      ++open->h;
      continue;
    }
    out.push_back(Rect{static_cast<int>(lo), static_cast<int>(y), static_cast<int>(hi - lo + 1), 1});
    open = &out.back();
  }
  return true;
}

// Whether SDL's software renderer, meeting triangle `b` just after triangle `a`
// in one call, takes the two for an axis-aligned rectangle of one colour and
// fills that rectangle in place of the triangles (as SDL 2 does).
// `corners`, when given, gets the two opposite corners SDL fills between (the
// least in x and y first).
bool sdlTakesForRectangle(const std::vector<GeometryVertex>& v, const int* a, const int* b, int* corners = nullptr) {
  int shared = 0;
  for (int j = 0; j < 3; ++j) shared += (a[j] == b[0] || a[j] == b[1] || a[j] == b[2]) ? 1 : 0;
  if (shared != 2) return false;
  const int k0 = b[0], k1 = b[1], k2 = b[2];
  const GeometryVertex &p0 = v[k0], &p1 = v[k1], &p2 = v[k2];
  int top, bottom;  // the corners least and most in both x and y
  if (p0.x <= p1.x && p0.y <= p1.y)
    top = (p0.x <= p2.x && p0.y <= p2.y) ? k0 : k2;
  else
    top = (p1.x <= p2.x && p1.y <= p2.y) ? k1 : k2;
  if (p0.x >= p1.x && p0.y >= p1.y)
    bottom = (p0.x >= p2.x && p0.y >= p2.y) ? k0 : k2;
  else
    bottom = (p1.x >= p2.x && p1.y >= p2.y) ? k1 : k2;
  const int c = (k0 != top && k0 != bottom) ? k0 : (k1 != top && k1 != bottom) ? k1 : k2;
  const int c2 = (a[0] != top && a[0] != bottom) ? a[0] : (a[1] != top && a[1] != bottom) ? a[1] : a[2];
  const GeometryVertex &t = v[top], &o = v[bottom];
  for (int corner : {c, c2}) {
    const GeometryVertex& q = v[corner];
    if (!((t.x == q.x && o.y == q.y) || (t.y == q.y && o.x == q.x))) return false;
  }
  auto same = [](const GeometryVertex& x, const GeometryVertex& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
  };
  if (!(same(t, o) && same(t, v[c]) && same(t, v[c2]))) return false;
  if (corners) corners[0] = top, corners[1] = bottom;
  return true;
}

// A pixel coordinate as a whole number, cut towards zero as SDL cuts it, and
// clamped first (not a number: 0) so that no conversion overflows: a point
// that far out is off every screen either way.
int toPixel(float v) {
  constexpr float kLimit = 1 << 24;
  if (!(v == v)) return 0;
  return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

// The rectangle SDL fills for such a pair: from the first corner to the other,
// as floats, whole pixels taken by cutting towards zero, at least one wide. A
// pair reaching past the clamp is the rectangle between its clamped corners
// (its corner and size clamped apart would be another rectangle).
SDL_Rect sdlRectangleOf(const GeometryVertex& top, const GeometryVertex& bottom) {
  const float w = bottom.x - top.x, h = bottom.y - top.y;
  constexpr float kLimit = 1 << 24;
  if (std::abs(top.x) < kLimit && std::abs(top.y) < kLimit && std::abs(w) < kLimit && std::abs(h) < kLimit)
    return SDL_Rect{toPixel(top.x), toPixel(top.y), std::max(toPixel(w), 1), std::max(toPixel(h), 1)};
  const int x0 = toPixel(top.x), y0 = toPixel(top.y);
  return SDL_Rect{x0, y0, std::max(toPixel(bottom.x) - x0, 1), std::max(toPixel(bottom.y) - y0, 1)};
}
}  // namespace

namespace {
// SDL's software renderer blends a filled rectangle with a multiply and a
// divide for every channel of every pixel. Each channel of the result depends
// only on the same channel beneath and on the colour, so SDL is asked once per
// colour for all 256 values of every channel (a strip of the screen's own pixel
// format, blended by SDL itself), and a large translucent rectangle on the
// window's screen is blended by looking its pixels up: SDL's picture, pixel for
// pixel. A second strip with the channels mixed checks that each channel does
// stand alone; where it does not (or anything else is amiss) SDL draws it.
struct BlendTable {
  uint32_t format = 0;
  uint8_t r = 0, g = 0, b = 0, a = 0;
  std::array<std::array<uint32_t, 256>, 4> bytes{};  // byte k's result, in place
};

uint32_t blendLookUp(const BlendTable& t, uint32_t v) {
  return t.bytes[0][v & 0xffu] | t.bytes[1][(v >> 8) & 0xffu] | t.bytes[2][(v >> 16) & 0xffu] | t.bytes[3][v >> 24];
}

bool askSdlToBlend(BlendTable& t) {
  SDL_Surface* strip = SDL_CreateRGBSurfaceWithFormat(0, 256, 2, 32, t.format);
  if (!strip) return false;
  bool ok = false;
  if (SDL_Renderer* r = SDL_CreateSoftwareRenderer(strip)) {
    auto* plain = static_cast<uint32_t*>(strip->pixels);
    auto* mixed = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(strip->pixels) + strip->pitch);
    auto mix = [](uint32_t i) {
      return i | ((255u - i) << 8) | (((i * 37u + 11u) & 0xffu) << 16) | (((i * 101u + 7u) & 0xffu) << 24);
    };
    for (uint32_t i = 0; i < 256; ++i) plain[i] = i * 0x01010101u, mixed[i] = mix(i);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, t.r, t.g, t.b, t.a);
    ok = SDL_RenderFillRect(r, nullptr) == 0 && SDL_RenderFlush(r) == 0;
    for (int k = 0; k < 4; ++k)
      for (uint32_t i = 0; i < 256; ++i) t.bytes[k][i] = plain[i] & (0xffu << (8 * k));
    for (uint32_t i = 0; i < 256 && ok; ++i) ok = mixed[i] == blendLookUp(t, mix(i));
    SDL_DestroyRenderer(r);
  }
  SDL_FreeSurface(strip);
  return ok;
}

// The table for a colour on a pixel format, asked of SDL the first time; null
// where SDL's blend cannot be looked up so. The few colours last used are kept.
const BlendTable* blendTableFor(uint32_t format, const GeometryVertex& c) {
  struct Kept {
    BlendTable table;
    bool usable = false;
  };
  static std::vector<Kept> kept;
  for (size_t i = 0; i < kept.size(); ++i) {
    const BlendTable& t = kept[i].table;
    if (t.format == format && t.r == c.r && t.g == c.g && t.b == c.b && t.a == c.a) {
      std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i), kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return kept.front().usable ? &kept.front().table : nullptr;
    }
  }
  constexpr size_t kKept = 8;
  if (kept.size() == kKept) kept.pop_back();
  Kept k;
  k.table.format = format;
  k.table.r = c.r, k.table.g = c.g, k.table.b = c.b, k.table.a = c.a;
  k.usable = askSdlToBlend(k.table);
  kept.insert(kept.begin(), std::move(k));
  return kept.front().usable ? &kept.front().table : nullptr;
}

// Where a translucent rectangle (viewport pixels) can be blended by looking
// SDL's blend up: the window's screen that SDL's software renderer draws on,
// and the table for the colour; no screen where the renderer draws elsewhere.
struct LookUpBlend {
  SDL_Surface* screen = nullptr;
  const BlendTable* table = nullptr;
};

LookUpBlend lookUpBlendFor(SDL_Renderer* renderer, const SDL_Rect& rect, const GeometryVertex& c) {
  constexpr long kLeastPixels = 4096;  // below this SDL's own blend costs less than asking it
  if (c.a == 255 || static_cast<long>(rect.w) * rect.h < kLeastPixels) return {};
  if (SDL_GetRenderTarget(renderer) != nullptr || SDL_RenderIsClipEnabled(renderer)) return {};
  SDL_Window* window = SDL_RenderGetWindow(renderer);
  if (!window) return {};
  SDL_Surface* screen = SDL_GetWindowSurface(window);
  if (!screen || screen->format->BytesPerPixel != 4 || SDL_MUSTLOCK(screen)) return {};
  const BlendTable* table = blendTableFor(screen->format->format, c);
  return table ? LookUpBlend{screen, table} : LookUpBlend{};
}

// Blends `rect` on the screen after everything queued before it, as SDL
// would: moved by the viewport and cut to it and to the screen.
void blendByLookUp(SDL_Renderer* renderer, const LookUpBlend& to, const SDL_Rect& view, const SDL_Rect& rect) {
  SDL_RenderFlush(renderer);
  SDL_Surface* screen = to.screen;
  const SDL_Rect moved{rect.x + view.x, rect.y + view.y, rect.w, rect.h}, whole{0, 0, screen->w, screen->h};
  SDL_Rect inView{}, area{};
  if (!SDL_IntersectRect(&moved, &view, &inView) || !SDL_IntersectRect(&inView, &whole, &area)) return;
  const BlendTable& table = *to.table;
  // Runs of one colour beneath (a sky, a panel) are looked up once.
  uint32_t beneath = 0, blended = blendLookUp(table, 0);
  for (int y = area.y; y < area.y + area.h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(screen->pixels) + static_cast<ptrdiff_t>(y) * screen->pitch);
    for (int x = area.x; x < area.x + area.w; ++x) {
      const uint32_t v = row[x];
      if (v != beneath) beneath = v, blended = blendLookUp(table, v);
      row[x] = blended;
    }
  }
}
}  // namespace

bool SoftwareRasterShortcut::applies(SDL_Renderer* renderer) {
#if SDL_MAJOR_VERSION == 2
  SDL_RendererInfo info{};
  if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) == 0) return false;
  float scaleX = 1, scaleY = 1;
  SDL_RenderGetScale(renderer, &scaleX, &scaleY);
  int logicalW = 0, logicalH = 0;
  SDL_RenderGetLogicalSize(renderer, &logicalW, &logicalH);
  return scaleX == 1.f && scaleY == 1.f && logicalW == 0 && logicalH == 0;
#else
  (void)renderer;
  return false;  // another renderer's rules
#endif
}

void SoftwareRasterShortcut::draw(SDL_Renderer* renderer, const std::vector<GeometryVertex>& flipped,
                                  const std::vector<int>& indices, const std::vector<int>& rectStarts, int first,
                                  int last) {
  // Blending an opaque triangle gives its own colour, so runs of opaque
  // triangles are drawn without blending; the order of everything is kept.
  const int n = last;
  int start = first;
  bool runOpaque = false;
  SDL_Rect view{};
  SDL_RenderGetViewport(renderer, &view);
  static_assert(sizeof(PixelRect) == sizeof(SDL_Rect) && offsetof(PixelRect, h) == offsetof(SDL_Rect, h));
  std::vector<PixelRect>& rects = rects_;
  auto drawOpaque = [&](int first, int end) {
    rects.clear();
    const GeometryVertex* rectColour = nullptr;
    auto fillRects = [&] {
      if (!rects.empty()) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, rectColour->r, rectColour->g, rectColour->b, 255);
        SDL_RenderFillRects(renderer, reinterpret_cast<const SDL_Rect*>(rects.data()), static_cast<int>(rects.size()));
        rects.clear();
      }
    };
    // SDL pairs triangles into rectangles as it meets them; those pairs are
    // filled as it would, and every triangle that is not one colour or lies
    // far out is left to it.
    auto drawTriangle = [&](int t) {
      const GeometryVertex* corner[3] = {&flipped[indices[t]], &flipped[indices[t + 1]], &flipped[indices[t + 2]]};
      const auto sameColour = [](const GeometryVertex* a, const GeometryVertex* b) {
        return a->r == b->r && a->g == b->g && a->b == b->b;
      };
      if (sameColour(corner[0], corner[1]) && sameColour(corner[1], corner[2])) {
        if (rectColour && !sameColour(rectColour, corner[0])) fillRects();
        rectColour = corner[0];
        if (opaqueTriangleRects(corner, view.w, view.h, rects)) return;
      }
      fillRects();
      drawTriangles(renderer, flipped, indices.data() + t, 3, false);
    };
    int pending = -1;  // the triangle SDL would hold, waiting to see if the next one pairs with it
    for (int t = first; t + 2 < end; t += 3) {
      int corners[2];
      if (pending < 0) {
        pending = t;
      } else if (sdlTakesForRectangle(flipped, indices.data() + pending, indices.data() + t, corners)) {
        // SDL would blend its rectangle pixel by pixel; blending an opaque
        // colour gives that colour, so the same rectangle is filled plainly.
        const GeometryVertex* c = &flipped[corners[0]];
        if (rectColour && !(rectColour->r == c->r && rectColour->g == c->g && rectColour->b == c->b)) fillRects();
        rectColour = c;
        const SDL_Rect q = sdlRectangleOf(flipped[corners[0]], flipped[corners[1]]);
        rects.push_back(PixelRect{q.x, q.y, q.w, q.h});
        pending = -1;
      } else {
        drawTriangle(pending);
        pending = t;
      }
    }
    if (pending >= 0) drawTriangle(pending);
    fillRects();
  };
  // SDL blends each translucent triangle through a surface the size of its
  // bounding box (cut to the clip rectangle), so a long thin triangle is drawn
  // several times, each clipped to a band of its rows around the pixels it
  // covers there: every pixel is still blended once, with the colour SDL gives
  // it from the whole triangle. One that covers no pixel is not drawn.
  const bool clipFree = !SDL_RenderIsClipEnabled(renderer);
  auto drawBlended = [&](int first, int end) {
    if (!clipFree) {
      drawTriangles(renderer, flipped, indices.data() + first, end - first, true);
      return;
    }
    int callStart = first;
    bool clipped = false;
    constexpr int kBandsPerFlush = 64;
    int bandsQueued = 0;
    auto drawAlone = [&](int t) {
      const GeometryVertex* corner[3] = {&flipped[indices[t]], &flipped[indices[t + 1]], &flipped[indices[t + 2]]};
      rects.clear();
      if (!opaqueTriangleRects(corner, view.w, view.h, rects)) return;  // left in the call
      if (t > callStart) {
        if (clipped) SDL_RenderSetClipRect(renderer, nullptr);
        clipped = false;
        drawTriangles(renderer, flipped, indices.data() + callStart, t - callStart, true);
      }
      callStart = t + 3;
      // Rows of spans gathered into bands while a band's box stays small
      // beside what a surface of its own costs.
      constexpr long kBandCost = 256;
      size_t i = 0;
      while (i < rects.size()) {
        SDL_Rect band{rects[i].x, rects[i].y, rects[i].w, rects[i].h};
        long covered = static_cast<long>(band.w) * band.h;
        size_t j = i + 1;
        for (; j < rects.size(); ++j) {
          const PixelRect& r = rects[j];
          const int x0 = std::min(band.x, r.x), x1 = std::max(band.x + band.w, r.x + r.w);
          const int y1 = r.y + r.h;
          const long grown = static_cast<long>(x1 - x0) * (y1 - band.y);
          const long more = covered + static_cast<long>(r.w) * r.h;
          if (grown - more > kBandCost) break;
          band = SDL_Rect{x0, band.y, x1 - x0, y1 - band.y};
          covered = more;
        }
        SDL_RenderSetClipRect(renderer, &band);
        clipped = true;
        drawTriangles(renderer, flipped, indices.data() + t, 3, true);
        // SDL keeps every queued command and vertex until it draws them; drawn
        // every so often, its queue reuses the same memory instead of growing
        // by megabytes for a picture of many feathered shapes.
        if (++bandsQueued % kBandsPerFlush == 0) SDL_RenderFlush(renderer);
        i = j;
      }
    };
    int pending = -1;  // as in drawOpaque: SDL's own rectangles are left to it, or blended as it would
    for (int t = first; t + 2 < end; t += 3) {
      int corners[2];
      if (pending < 0) {
        pending = t;
      } else if (sdlTakesForRectangle(flipped, indices.data() + pending, indices.data() + t, corners)) {
        const SDL_Rect quad = sdlRectangleOf(flipped[corners[0]], flipped[corners[1]]);
        if (clipped) SDL_RenderSetClipRect(renderer, nullptr);  // the bands' clip is not the pair's
        clipped = false;
        if (const LookUpBlend to = lookUpBlendFor(renderer, quad, flipped[corners[0]]); to.screen) {
          // The call is cut before the pair (SDL's pairing starts afresh in the next).
          if (pending > callStart)
            drawTriangles(renderer, flipped, indices.data() + callStart, pending - callStart, true);
          blendByLookUp(renderer, to, view, quad);
          callStart = t + 3;
        }
        pending = -1;
      } else {
        drawAlone(pending);
        pending = t;
      }
    }
    if (pending >= 0) drawAlone(pending);
    if (clipped) SDL_RenderSetClipRect(renderer, nullptr);
    if (end > callStart) drawTriangles(renderer, flipped, indices.data() + callStart, end - callStart, true);
  };
  auto flush = [&](int end) {
    if (end > start) {
      if (runOpaque)
        drawOpaque(start, end);
      else
        drawBlended(start, end);
    }
    start = end;
  };
  size_t nextRect = static_cast<size_t>(std::lower_bound(rectStarts.begin(), rectStarts.end(), first) - rectStarts.begin());
  for (int t = first; t + 2 < n;) {
    while (nextRect < rectStarts.size() && rectStarts[nextRect] < t) ++nextRect;
    if (nextRect < rectStarts.size() && rectStarts[nextRect] == t && t + 5 < n) {
      flush(t);
      // The pixels SDL's triangles would cover: corners cut to whole pixels.
      const GeometryVertex& lo = flipped[indices[t]];
      const GeometryVertex& hi = flipped[indices[t + 2]];
      const int x0 = toPixel(lo.x), y0 = toPixel(lo.y);
      const int x1 = toPixel(hi.x), y1 = toPixel(hi.y);
      const SDL_Rect r{std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
      if (r.w > 0 && r.h > 0 && lo.a > 0) {
        SDL_SetRenderDrawBlendMode(renderer, lo.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, lo.r, lo.g, lo.b, lo.a);
        if (const LookUpBlend to = lookUpBlendFor(renderer, r, lo); to.screen)
          blendByLookUp(renderer, to, view, r);
        else
          SDL_RenderFillRect(renderer, &r);
      }
      t += 6;
      start = t;
      continue;
    }
    const bool opaque = flipped[indices[t]].a == 255 && flipped[indices[t + 1]].a == 255 &&
                        flipped[indices[t + 2]].a == 255;
    if (t == start)
      runOpaque = opaque;
    else if (opaque != runOpaque) {
      flush(t);
      runOpaque = opaque;
    }
    t += 3;
  }
  flush(n);
}

}  // namespace engine

namespace engine {

namespace {
// The window's screen a software renderer at 1:1 draws on, when its pixels can
// be written there directly.
SDL_Surface* writableScreen(SDL_Renderer* renderer) {
  if (!SoftwareRasterShortcut::applies(renderer)) return nullptr;
  if (SDL_GetRenderTarget(renderer) != nullptr || SDL_RenderIsClipEnabled(renderer)) return nullptr;
  SDL_Window* window = SDL_RenderGetWindow(renderer);
  if (!window) return nullptr;
  SDL_Surface* screen = SDL_GetWindowSurface(window);
  if (!screen || screen->format->BytesPerPixel != 4 || SDL_MUSTLOCK(screen)) return nullptr;
  return screen;
}
}  // namespace

bool KeptPicture::canKeep(SDL_Renderer* renderer) { return writableScreen(renderer) != nullptr; }

bool KeptPicture::keep(SDL_Renderer* renderer, const std::function<void()>& draw) {
  clear();
  SDL_Surface* screen = writableScreen(renderer);
  if (!screen) return false;
  SDL_Rect view{};
  SDL_RenderGetViewport(renderer, &view);
  const SDL_Rect whole{0, 0, screen->w, screen->h};
  SDL_Rect area{};
  if (!SDL_IntersectRect(&view, &whole, &area) || area.x != view.x || area.y != view.y || area.w != view.w ||
      area.h != view.h)
    return false;
  const SDL_PixelFormat& f = *screen->format;
  const uint32_t channels = f.Rmask | f.Gmask | f.Bmask;
  for (const uint32_t mask : {f.Rmask, f.Gmask, f.Bmask})
    if (mask != 0xffu && mask != 0xff00u && mask != 0xff0000u && mask != 0xff000000u) return false;
  // Drawn on the screen itself, the way it is drawn there every frame, over
  // black and then over white; the screen's pixels are put back after.
  SDL_RenderFlush(renderer);
  auto* pixels = static_cast<uint8_t*>(screen->pixels);
  const size_t bytes = static_cast<size_t>(screen->pitch) * static_cast<size_t>(screen->h);
  std::vector<uint8_t> saved(pixels, pixels + bytes);
  std::vector<uint32_t> black;  // drawn over black; over white is read off the screen
  auto screenRow = [&](int y) {
    return reinterpret_cast<const uint32_t*>(pixels + static_cast<ptrdiff_t>(y + view.y) * screen->pitch) + view.x;
  };
  for (int k = 0; k < 2; ++k) {
    // Filled by hand: SDL_FillRect would keep to the clip the renderer last left on the screen.
    for (int y = 0; y < view.h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y + view.y) * screen->pitch) + view.x;
      std::fill(row, row + view.w, k == 0 ? 0u : channels);
    }
    draw();
    SDL_RenderFlush(renderer);
    if (k == 0) {
      black.resize(static_cast<size_t>(view.w) * static_cast<size_t>(view.h));
      for (int y = 0; y < view.h; ++y)
        std::memcpy(black.data() + static_cast<size_t>(y) * static_cast<size_t>(view.w), screenRow(y),
                    static_cast<size_t>(view.w) * 4);
    }
  }
  channels_ = channels;
  width_ = view.w, height_ = view.h;
  // Room for exactly the pixels drawn on, so that a kept picture holds no slack.
  size_t covered = 0;
  for (int y = 0; y < view.h; ++y) {
    const uint32_t* lo = black.data() + static_cast<size_t>(y) * static_cast<size_t>(view.w);
    const uint32_t* hi = screenRow(y);
    for (int x = 0; x < view.w; ++x) covered += !((lo[x] & channels) == 0 && (hi[x] & channels) == channels);
  }
  base_.reserve(covered);
  delta_.reserve(covered);
  for (int y = 0; y < view.h; ++y) {
    const uint32_t* blackRow = black.data() + static_cast<size_t>(y) * static_cast<size_t>(view.w);
    const uint32_t* white = screenRow(y);
    Run* open = nullptr;
    for (int x = 0; x < view.w; ++x) {
      const uint32_t lo = blackRow[x] & channels, hi = white[x] & channels;
      if (lo == 0 && hi == channels) {  // nothing drawn here
        open = nullptr;
        continue;
      }
      const bool blended = lo != hi;
      if (!open || open->blended != blended) {
        runs_.push_back(Run{x, y, 0, blended, false, static_cast<uint32_t>(base_.size())});
        open = &runs_.back();
      }
      ++open->length;
      base_.push_back(lo);
      if (blended) {
        uint32_t delta = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          const uint32_t l = (lo >> shift) & 0xffu, u = (hi >> shift) & 0xffu;
          delta |= (u > l ? u - l : 0u) << shift;
        }
        delta_.resize(base_.size());
        delta_.back() = delta;
        ++blended_;
      } else {
        ++opaque_;
      }
    }
  }
  std::memcpy(pixels, saved.data(), bytes);
  delta_.shrink_to_fit();
  // Long stretches of blended pixels alike (a translucent panel) are looked
  // up in a table made once for them, not worked out pixel by pixel.
  constexpr int kLeastUniform = 32;
  std::vector<Run> split;
  split.reserve(runs_.size());
  for (const Run& run : runs_) {
    if (!run.blended) {
      split.push_back(run);
      continue;
    }
    int i = 0;
    while (i < run.length) {
      int j = i + 1;
      const uint32_t k = run.first + static_cast<uint32_t>(i);
      while (j < run.length && base_[run.first + j] == base_[k] && delta_[run.first + j] == delta_[k]) ++j;
      const bool uniform = j - i >= kLeastUniform;
      if (!uniform && !split.empty() && split.back().blended && !split.back().uniform && split.back().y == run.y &&
          split.back().x + split.back().length == run.x + i)
        split.back().length += j - i;
      else
        split.push_back(Run{run.x + i, run.y, j - i, true, uniform, k});
      i = j;
    }
  }
  runs_ = std::move(split);
  tables_.resize(8);
  return true;
}

void KeptPicture::put(SDL_Renderer* renderer) const {
  if (!kept()) return;
  SDL_Surface* screen = writableScreen(renderer);
  if (!screen) return;
  SDL_RenderFlush(renderer);  // what is queued goes beneath
  SDL_Rect view{};
  SDL_RenderGetViewport(renderer, &view);
  const uint32_t keep = ~channels_;
  int shifts[4], nShifts = 0;
  for (int shift = 0; shift < 32; shift += 8)
    if ((channels_ >> shift) & 0xffu) shifts[nShifts++] = shift;
  uint32_t lastBeneath = 0, lastBase = 0, lastDelta = 0, lastOut = 0;
  bool any = false;
  for (const Run& run : runs_) {
    const int y = run.y + view.y;
    if (run.y >= std::min(height_, view.h) || y < 0 || y >= screen->h) continue;
    int from = 0, to = std::min(run.length, std::min(width_, view.w) - run.x);  // within the run
    from = std::max(from, -(run.x + view.x));
    to = std::min(to, screen->w - (run.x + view.x));
    if (from >= to) continue;
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(screen->pixels) + static_cast<ptrdiff_t>(y) * screen->pitch) +
                (run.x + view.x);
    const uint32_t* base = base_.data() + run.first;
    if (!run.blended) {
      for (int i = from; i < to; ++i) row[i] = (row[i] & keep) | base[i];
      continue;
    }
    const uint32_t* delta = delta_.data() + run.first;
    if (run.uniform) {
      // The table for this base and difference: kept, or made over the least used.
      size_t t = 0;
      while (t < tables_.size() && !(tables_[t].made && tables_[t].base == base[0] && tables_[t].delta == delta[0])) ++t;
      if (t == tables_.size()) {
        t = tables_.size() - 1;
        Table& made = tables_[t];
        made.base = base[0], made.delta = delta[0], made.made = true;
        for (int k = 0; k < 4; ++k)
          for (uint32_t b = 0; b < 256; ++b) {
            const int s = 8 * k;
            const uint32_t part = (delta[0] >> s) & 0xffu;
            made.byChannel[k][b] = (channels_ >> s) & 0xffu
                                       ? (((base[0] >> s) & 0xffu) + (part * b) / 255u) << s
                                       : (keep & (0xffu << s)) & (b << s);
          }
      }
      std::rotate(tables_.begin(), tables_.begin() + static_cast<std::ptrdiff_t>(t), tables_.begin() + static_cast<std::ptrdiff_t>(t) + 1);
      const Table& table = tables_.front();
      uint32_t beneath = row[from], out = 0;
      out = table.byChannel[0][beneath & 0xffu] | table.byChannel[1][(beneath >> 8) & 0xffu] |
            table.byChannel[2][(beneath >> 16) & 0xffu] | table.byChannel[3][beneath >> 24];
      for (int i = from; i < to; ++i) {
        const uint32_t d = row[i];
        if (d != beneath) {
          beneath = d;
          out = table.byChannel[0][d & 0xffu] | table.byChannel[1][(d >> 8) & 0xffu] |
                table.byChannel[2][(d >> 16) & 0xffu] | table.byChannel[3][d >> 24];
        }
        row[i] = out;
      }
      continue;
    }
    for (int i = from; i < to; ++i) {
      const uint32_t d = row[i];
      if (!(any && d == lastBeneath && base[i] == lastBase && delta[i] == lastDelta)) {
        uint32_t out = d & keep;
        for (int k = 0; k < nShifts; ++k) {
          const int s = shifts[k];
          const uint32_t beneath = (d >> s) & 0xffu, part = (delta[i] >> s) & 0xffu;
          out |= (((base[i] >> s) & 0xffu) + (part * beneath) / 255u) << s;
        }
        any = true;
        lastBeneath = d, lastBase = base[i], lastDelta = delta[i], lastOut = out;
      }
      row[i] = lastOut;
    }
  }
}

}  // namespace engine
