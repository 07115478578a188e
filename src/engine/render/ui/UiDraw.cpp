/*
 * Builds shape outlines and fills convex ones as SDL triangles, in pixels with y growing downward.
 * outline makes the points, with segmentsFor offering a segment count for its curves, and
 * fillConvex turns points into a fan of triangles, optionally with a soft edge. Nothing is kept
 * between calls.
 */
#include "engine/render/ui/UiDraw.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine::uidraw {

namespace {

SDL_Color toSdl(const Color& c) {
  auto u8 = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  return SDL_Color{u8(c.r), u8(c.g), u8(c.b), u8(c.a)};
}

SDL_Vertex vertex(Vec2 p, SDL_Color c) { return SDL_Vertex{SDL_FPoint{p.x, p.y}, c, SDL_FPoint{0, 0}}; }

// Without a texture, SDL uses the renderer's draw blend mode, so the caller must have set a
// blending one for translucent colours and soft edges to show.
void submit(SDL_Renderer* r, const std::vector<SDL_Vertex>& v, const std::vector<int>& idx) {
  if (v.empty() || idx.empty()) return;
  SDL_RenderGeometry(r, nullptr, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
}

// Outward offsets at each vertex: the mean of the two edges' outward normals.
std::vector<Vec2> outwardNormals(const std::vector<Vec2>& p) {
  const size_t n = p.size();
  // Twice the signed area; its sign tells the winding, so normals point outward for either point
  // order.
  double area = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = p[i], b = p[(i + 1) % n];
    area += double(a.x) * b.y - double(b.x) * a.y;
  }
  const float side = area >= 0 ? 1.f : -1.f;
  auto edgeNormal = [&](size_t i) {
    const Vec2 d = p[(i + 1) % n] - p[i];
    const float len = glm::length(d);
    // A repeated point makes a zero-length edge, which adds nothing instead of dividing by zero.
    return len > 1e-5f ? Vec2(d.y, -d.x) * (side / len) : Vec2(0, 0);
  };
  std::vector<Vec2> out(n);
  for (size_t i = 0; i < n; ++i) {
    Vec2 m = edgeNormal((i + n - 1) % n) + edgeNormal(i);
    const float len = glm::length(m);
    out[i] = len > 1e-5f ? m / len : Vec2(0, 0);
  }
  return out;
}

}  // namespace

// Segments per quarter turn: a radius of 20 gives 10, while anything under 10 gives 4.
int segmentsFor(float radiusPixels) { return std::clamp(static_cast<int>(radiusPixels / 2.f), 4, 24); }

std::vector<Vec2> outline(const Box& b, ImageShape shape, float radius, int segments) {
  const float l = b.left, t = b.top, r = b.left + b.width, bot = b.top + b.height;
  if (shape == ImageShape::Rect) return {{l, t}, {r, t}, {r, bot}, {l, bot}};
  std::vector<Vec2> pts;
  if (shape == ImageShape::Ellipse) {
    const Vec2 c(l + b.width * 0.5f, t + b.height * 0.5f);
    const int n = segments * 4;
    for (int i = 0; i < n; ++i) {
      const float a = 2 * kPi * i / n;
      pts.push_back(c + Vec2(std::cos(a) * b.width * 0.5f, std::sin(a) * b.height * 0.5f));
    }
    return pts;
  }
  const float rad = std::clamp(radius, 0.f, std::min(b.width, b.height) * 0.5f);
  // Corner centres, clockwise on screen from the top-left, each with its arc's start angle.
  const Vec2 centres[4] = {{l + rad, t + rad}, {r - rad, t + rad}, {r - rad, bot - rad}, {l + rad, bot - rad}};
  const float starts[4] = {kPi, 1.5f * kPi, 0, 0.5f * kPi};
  // Both ends of each arc are emitted, so the straight sides come from joining one corner's last
  // point to the next one's first.
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i <= segments; ++i) {
      const float a = starts[c] + 0.5f * kPi * i / segments;
      pts.push_back(centres[c] + Vec2(std::cos(a), std::sin(a)) * rad);
    }
  return pts;
}

void fillConvex(SDL_Renderer* r, const std::vector<Vec2>& points, const Color& color, bool feather) {
  const size_t n = points.size();
  if (n < 3 || color.a <= 0) return;
  const SDL_Color solid = toSdl(color);
  SDL_Color clear = solid;
  // Only alpha drops to zero; keeping the colour stops the faded edge from darkening.
  clear.a = 0;
  std::vector<SDL_Vertex> v;
  std::vector<int> idx;
  std::vector<Vec2> inner = points;
  std::vector<Vec2> normals;
  if (feather) {
    normals = outwardNormals(points);
    // The edge fades over about one pixel, half of it on each side of the true outline.
    for (size_t i = 0; i < n; ++i) inner[i] -= normals[i] * 0.5f;
  }
  Vec2 centre(0, 0);
  for (const Vec2& p : inner) centre += p;
  centre /= static_cast<float>(n);
  v.push_back(vertex(centre, solid));
  for (const Vec2& p : inner) v.push_back(vertex(p, solid));
  for (size_t i = 0; i < n; ++i) {
    idx.push_back(0);
    idx.push_back(1 + static_cast<int>(i));
    idx.push_back(1 + static_cast<int>((i + 1) % n));
  }
  if (feather) {
    // Vertex 0 is the centre and 1 to n the inner ring, so the outer ring starts at n + 1; this
    // must be read before its vertices are added.
    const int base = static_cast<int>(v.size());
    for (size_t i = 0; i < n; ++i) v.push_back(vertex(points[i] + normals[i] * 0.5f, clear));
    for (size_t i = 0; i < n; ++i) {
      const int a = 1 + static_cast<int>(i), b = 1 + static_cast<int>((i + 1) % n);
      const int c = base + static_cast<int>(i), d = base + static_cast<int>((i + 1) % n);
      idx.insert(idx.end(), {a, c, d, a, d, b});
    }
  }
  submit(r, v, idx);
}

}  // namespace engine::uidraw
