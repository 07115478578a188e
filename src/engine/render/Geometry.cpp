#include "engine/render/Geometry.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/render/Sprite.h"

namespace engine {

namespace {
uint8_t channel(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

Vec2 perpLeft(Vec2 d) { return Vec2(-d.y, d.x); }

Vec2 normalizedOr(Vec2 v, Vec2 fallback) {
  const float len = glm::length(v);
  return len > 1e-12f ? v / len : fallback;
}

bool insideTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  return cross(b - a, p - a) >= 0 && cross(c - b, p - b) >= 0 && cross(a - c, p - c) >= 0;
}

// Offsets along the left normals of a polyline's joins: the miter direction and
// its length for a half width of 1, limited so sharp turns do not spike.
void mitres(const std::vector<Vec2>& p, bool closed, std::vector<Vec2>& out, std::vector<Vec2>& edgeNormal) {
  const size_t n = p.size();
  out.assign(n, Vec2(0));
  edgeNormal.assign(closed ? n : n - 1, Vec2(0));
  for (size_t i = 0; i < edgeNormal.size(); ++i)
    edgeNormal[i] = normalizedOr(perpLeft(p[(i + 1) % n] - p[i]), Vec2(0, 1));
  for (size_t i = 0; i < n; ++i) {
    Vec2 before, after;
    if (closed) {
      before = edgeNormal[(i + n - 1) % n];
      after = edgeNormal[i];
    } else {
      before = edgeNormal[i == 0 ? 0 : i - 1];
      after = edgeNormal[i == n - 1 ? n - 2 : i];
    }
    const Vec2 m = normalizedOr(before + after, after);
    const float cosHalf = std::max(glm::dot(m, after), 0.25f);
    out[i] = m / cosHalf;
  }
}

void withoutRepeats(const std::vector<Vec2>& points, bool closed, std::vector<Vec2>& p) {
  p.clear();
  for (const Vec2& q : points)
    if (p.empty() || glm::length(q - p.back()) > 1e-6f) p.push_back(q);
  if (closed && p.size() > 1 && glm::length(p.front() - p.back()) <= 1e-6f) p.pop_back();
}

std::vector<Vec2> withoutRepeats(const std::vector<Vec2>& points, bool closed) {
  std::vector<Vec2> p;
  withoutRepeats(points, closed, p);
  return p;
}

// Ear clipping into `out` (cleared first), with `v` as scratch.
void triangulateInto(const std::vector<Vec2>& points, std::vector<int>& out, std::vector<int>& v);
}  // namespace

GeometryVertex makeVertex(Vec2 pixel, const Color& c) {
  return GeometryVertex{pixel.x, pixel.y, channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

int GeometryBatch::addVertex(Vec2 pixel, const Color& color) {
  vertices.push_back(makeVertex(pixel, color));
  return static_cast<int>(vertices.size()) - 1;
}

bool GeometryBatch::sameDrawing(const GeometryBatch& o) const {
  return featherPixels == o.featherPixels && indices == o.indices && rectStarts_ == o.rectStarts_ &&
         vertices.size() == o.vertices.size() &&
         (vertices.empty() ||
          std::memcmp(vertices.data(), o.vertices.data(), vertices.size() * sizeof(GeometryVertex)) == 0);
}

void GeometryBatch::featherRing(const std::vector<int>& ring, bool hole, int base) {
  const size_t n = ring.size();
  if (featherPixels <= 0 || n < 3) return;
  std::vector<Vec2>& p = ringPoints_;
  p.resize(n);
  for (size_t i = 0; i < n; ++i) p[i] = Vec2(vertices[base + ring[i]].x, vertices[base + ring[i]].y);
  const float area = signedArea2(p);
  if (std::abs(area) < 1e-6f) return;  // seen edge-on: nothing to soften
  // Left normals point inside a counter-clockwise loop.
  const float outward = (area > 0 ? -1.f : 1.f) * (hole ? -1.f : 1.f) * featherPixels;
  std::vector<Vec2>& m = ringMitres_;
  mitres(p, true, m, ringNormals_);
  std::vector<int>& outer = ringOuter_;
  outer.resize(n);
  for (size_t i = 0; i < n; ++i) {
    GeometryVertex v = vertices[base + ring[i]];
    v.x += m[i].x * outward;
    v.y += m[i].y * outward;
    v.a = 0;
    vertices.push_back(v);
    outer[i] = static_cast<int>(vertices.size()) - 1;
  }
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    addTriangle(base + ring[i], base + ring[j], outer[j]);
    addTriangle(base + ring[i], outer[j], outer[i]);
  }
}

void GeometryBatch::polygon(const std::vector<Vec2>& points, const Color& color) {
  // Built in a mesh kept between calls, so that a shape a frame allocates nothing.
  ShapeMesh& mesh = polygonMesh_;
  withoutRepeats(points, true, mesh.points);
  triangulateInto(mesh.points, mesh.triangles, polygonScratch_);
  mesh.color = color;
  mesh.rings.resize(1);
  MeshRing& ring = mesh.rings[0];
  ring.hole = false;
  ring.indices.clear();
  for (size_t i = 0; i < mesh.points.size(); ++i) ring.indices.push_back(static_cast<int>(i));
  appendMesh(*this, mesh, Mat4(1.f), Color{});
}

void GeometryBatch::lineStrip(const std::vector<Vec2>& points, float width, const Color& color, bool closed) {
  appendMesh(*this, strokeMesh(points, width, color, closed), Mat4(1.f), Color{});
}

void GeometryBatch::rect(Vec2 min, Vec2 max, const Color& color) {
  const int a = addVertex(min, color), b = addVertex(Vec2(max.x, min.y), color);
  const int c = addVertex(max, color), d = addVertex(Vec2(min.x, max.y), color);
  rectStarts_.push_back(static_cast<int>(indices.size()));
  addTriangle(a, b, c);
  addTriangle(a, c, d);
}

namespace {
// SDL's software renderer works in 32-bit whole (half) pixels and blends each
// translucent triangle through a surface of its bounding box: a triangle that
// reaches far past the view (nested scales, a point far off screen) overflows
// that arithmetic, and its surface can take gigabytes. A triangle with a corner
// more than kDrawMargin pixels past the view is cut to the view and that margin
// before SDL sees it, and one that lies wholly out there (or has a corner that
// is not a number) is left out. What a triangle covers in the view stays the
// same pixels, within the rounding of the cut corners; every triangle inside
// the margin goes to SDL as it is.
constexpr double kDrawMargin = 8192;

struct CutBound {
  double x0, y0, x1, y1;
};

bool insideBound(const GeometryVertex& p, const CutBound& b) {
  return p.x >= b.x0 && p.x <= b.x1 && p.y >= b.y0 && p.y <= b.y1;  // false for a NaN too
}

struct CutPoint {
  double x, y;
};

// Sutherland-Hodgman: the part of a convex polygon on the inner side of one
// edge of the bound (axis 0: x, 1: y; keep >= limit, or <= with `below`).
void cutPolygon(const std::vector<CutPoint>& in, int axis, double limit, bool below, std::vector<CutPoint>& out) {
  out.clear();
  auto coord = [&](const CutPoint& p) { return axis == 0 ? p.x : p.y; };
  auto inside = [&](const CutPoint& p) { return below ? coord(p) <= limit : coord(p) >= limit; };
  for (size_t i = 0, n = in.size(); i < n; ++i) {
    const CutPoint& a = in[i];
    const CutPoint& b = in[(i + 1) % n];
    if (inside(a)) out.push_back(a);
    if (inside(a) != inside(b)) {
      const double t = (limit - coord(a)) / (coord(b) - coord(a));
      out.push_back(axis == 0 ? CutPoint{limit, a.y + (b.y - a.y) * t} : CutPoint{a.x + (b.x - a.x) * t, limit});
    }
  }
}

// The triangles of `indices` with those reaching past `bound` cut to it, in
// order, as vertices and indices of their own.
void cutToBound(const std::vector<GeometryVertex>& v, const int* indices, int count, const CutBound& bound,
                std::vector<GeometryVertex>& outVertices, std::vector<int>& outIndices) {
  outVertices.clear();
  outIndices.clear();
  static std::vector<CutPoint> polygon, cut;  // kept between calls
  for (int t = 0; t + 2 < count; t += 3) {
    const GeometryVertex* corner[3] = {&v[indices[t]], &v[indices[t + 1]], &v[indices[t + 2]]};
    if (insideBound(*corner[0], bound) && insideBound(*corner[1], bound) && insideBound(*corner[2], bound)) {
      for (const GeometryVertex* c : corner) {
        outIndices.push_back(static_cast<int>(outVertices.size()));
        outVertices.push_back(*c);
      }
      continue;
    }
    bool finite = true;
    for (const GeometryVertex* c : corner) finite = finite && std::isfinite(c->x) && std::isfinite(c->y);
    const CutPoint p0{corner[0]->x, corner[0]->y}, p1{corner[1]->x, corner[1]->y}, p2{corner[2]->x, corner[2]->y};
    const double area = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
    if (!finite || area == 0) continue;  // nothing SDL could draw
    polygon = {p0, p1, p2};
    cutPolygon(polygon, 0, bound.x0, false, cut);
    cutPolygon(cut, 0, bound.x1, true, polygon);
    cutPolygon(polygon, 1, bound.y0, false, cut);
    cutPolygon(cut, 1, bound.y1, true, polygon);
    if (polygon.size() < 3) continue;
    const int base = static_cast<int>(outVertices.size());
    for (const CutPoint& p : polygon) {
      const GeometryVertex* same = nullptr;  // a corner of the triangle itself stays as it is
      for (const GeometryVertex* c : corner)
        if (p.x == c->x && p.y == c->y) same = c;
      if (same) {
        outVertices.push_back(*same);
        continue;
      }
      // SDL cuts a corner to whole pixels towards zero; a new corner is put
      // there first and given the triangle's colour at that very point (the
      // plane of each channel over the whole triangle), so that a narrow
      // colour ramp such as an edge's soft ring keeps its place.
      const double x = std::trunc(p.x), y = std::trunc(p.y);
      const double w1 = ((x - p0.x) * (p2.y - p0.y) - (y - p0.y) * (p2.x - p0.x)) / area;
      const double w2 = ((p1.x - p0.x) * (y - p0.y) - (p1.y - p0.y) * (x - p0.x)) / area;
      const double w0 = 1 - w1 - w2;
      auto channel = [&](uint8_t GeometryVertex::*c) {
        // A sliver of a triangle can put the whole pixel far outside it: clamped.
        const double value = w0 * (corner[0]->*c) + w1 * (corner[1]->*c) + w2 * (corner[2]->*c);
        return static_cast<uint8_t>(std::lround(std::isfinite(value) ? std::clamp(value, 0.0, 255.0) : 0.0));
      };
      outVertices.push_back(GeometryVertex{static_cast<float>(x), static_cast<float>(y), channel(&GeometryVertex::r),
                                           channel(&GeometryVertex::g), channel(&GeometryVertex::b),
                                           channel(&GeometryVertex::a)});
    }
    for (int i = 1; i + 1 < static_cast<int>(polygon.size()); ++i)
      outIndices.insert(outIndices.end(), {base, base + i, base + i + 1});
  }
}

void submitTriangles(SDL_Renderer* renderer, const std::vector<GeometryVertex>& v, const int* indices, int count) {
  static_assert(sizeof(SDL_Color) == 4);
  if (count <= 0 || v.empty()) return;
  const auto* base = reinterpret_cast<const uint8_t*>(v.data());
  if (SDL_RenderGeometryRaw(renderer, nullptr, &v[0].x, sizeof(GeometryVertex),
                            reinterpret_cast<const SDL_Color*>(base + offsetof(GeometryVertex, r)),
                            sizeof(GeometryVertex), nullptr, 0, static_cast<int>(v.size()), indices, count,
                            sizeof(int)) != 0)
    SDL_ClearError();  // a renderer that cannot draw geometry draws nothing, every frame alike
}
}  // namespace

void drawTriangles(SDL_Renderer* renderer, const std::vector<GeometryVertex>& v, const int* indices, int count,
                   bool blended) {
  SDL_SetRenderDrawBlendMode(renderer, blended ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_Rect view{};
  SDL_RenderGetViewport(renderer, &view);
  const CutBound bound{-kDrawMargin, -kDrawMargin, view.w + kDrawMargin, view.h + kDrawMargin};
  bool within = true;
  for (int i = 0; i < count && within; ++i) within = insideBound(v[indices[i]], bound);
  if (within) {
    submitTriangles(renderer, v, indices, count);
    return;
  }
  // Kept between calls: a frame with far-out triangles allocates once.
  static std::vector<GeometryVertex> cutVertices;
  static std::vector<int> cutIndices;
  cutToBound(v, indices, count, bound, cutVertices, cutIndices);
  submitTriangles(renderer, cutVertices, cutIndices.data(), static_cast<int>(cutIndices.size()));
}

void copyTexture(SDL_Renderer* renderer, SDL_Texture* texture, int textureW, int textureH, float x, float y, float w,
                 float h) {
  // SDL's software renderer scales a copy that crosses the edge of the screen
  // through a surface of the copy's whole size. A stretched copy larger than a
  // few screens is cut first: to the whole texels that cover the view (the
  // same texel to pixel mapping), or where single texels are so large that
  // even those would be too much, to one copy a texel that can be seen, each
  // cut to the view (a texel is one colour however much of it is drawn).
  SDL_Rect view{};
  SDL_RenderGetViewport(renderer, &view);
  const double viewArea = static_cast<double>(view.w) * view.h;
  const double bound = 4 * viewArea;
  const bool stretched = w != static_cast<float>(textureW) || h != static_cast<float>(textureH);
  const bool inside = x >= 0 && y >= 0 && x + w <= static_cast<float>(view.w) && y + h <= static_cast<float>(view.h);
  const SDL_FRect whole{x, y, w, h};
  if (!stretched || inside || static_cast<double>(w) * h <= bound || textureW <= 0 || textureH <= 0 || view.w <= 0 ||
      view.h <= 0) {
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h))
      SDL_RenderCopyF(renderer, texture, nullptr, &whole);
    return;
  }
  if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h)) || w <= 0 || h <= 0) return;
  // Texel i spans [x + i * kx, x + (i + 1) * kx) on the screen.
  const double kx = static_cast<double>(w) / textureW, ky = static_cast<double>(h) / textureH;
  auto texelRange = [](double origin, double k, int count, int viewSize, int& first, int& end) {
    first = static_cast<int>(std::clamp(std::floor((0 - origin) / k), 0.0, static_cast<double>(count)));
    end = static_cast<int>(std::clamp(std::ceil((viewSize - origin) / k), 0.0, static_cast<double>(count)));
  };
  int sx0, sx1, sy0, sy1;
  texelRange(x, kx, textureW, view.w, sx0, sx1);
  texelRange(y, ky, textureH, view.h, sy0, sy1);
  if (sx0 >= sx1 || sy0 >= sy1) return;  // nothing of it in the view
  if ((sx1 - sx0) * kx * (sy1 - sy0) * ky <= bound) {
    const SDL_Rect src{sx0, sy0, sx1 - sx0, sy1 - sy0};
    const SDL_FRect part{static_cast<float>(x + sx0 * kx), static_cast<float>(y + sy0 * ky),
                         static_cast<float>((sx1 - sx0) * kx), static_cast<float>((sy1 - sy0) * ky)};
    SDL_RenderCopyF(renderer, texture, &src, &part);
    return;
  }
  // Texels that large: a few copies, on whole pixels
  // so that neighbours neither overlap nor leave a gap.
  auto edge = [](double origin, double k, int i, int viewSize) {
    return static_cast<int>(std::clamp(std::floor(origin + i * k), -1.0, viewSize + 1.0));
  };
  for (int j = sy0; j < sy1; ++j)
    for (int i = sx0; i < sx1; ++i) {
      const int left = edge(x, kx, i, view.w), right = edge(x, kx, i + 1, view.w);
      const int top = edge(y, ky, j, view.h), bottom = edge(y, ky, j + 1, view.h);
      if (right <= left || bottom <= top) continue;
      const SDL_Rect src{i, j, 1, 1}, part{left, top, right - left, bottom - top};
      SDL_RenderCopy(renderer, texture, &src, &part);
    }
}

void GeometryBatch::draw(SDL_Renderer* renderer, int screenHeight, int first, int last) const {
  last = std::min(last, static_cast<int>(indices.size()));
  if (!renderer || first >= last) return;
  std::vector<GeometryVertex>& flipped = flipped_;
  flipped.assign(vertices.begin(), vertices.end());
  for (auto& v : flipped) v.y = static_cast<float>(screenHeight) - v.y;
  if (SoftwareRasterShortcut::applies(renderer)) {
    shortcut_.draw(renderer, flipped, indices, rectStarts_, first, last);
  } else {
    // Blending an opaque triangle gives its own colour, so runs of opaque
    // triangles are drawn without blending; the order of everything is kept.
    const int n = last;
    int start = first;
    for (int t = first; t + 2 < n; t += 3) {
      const bool opaque = flipped[indices[t]].a == 255 && flipped[indices[t + 1]].a == 255 &&
                          flipped[indices[t + 2]].a == 255;
      const int next = t + 3;
      const bool ends = next + 2 >= n || opaque != (flipped[indices[next]].a == 255 &&
                                                      flipped[indices[next + 1]].a == 255 &&
                                                      flipped[indices[next + 2]].a == 255);
      if (ends) {
        drawTriangles(renderer, flipped, indices.data() + start, next - start, !opaque);
        start = next;
      }
    }
  }
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

void appendMesh(GeometryBatch& batch, const ShapeMesh& mesh, const Mat4& toPixels, const Color& tint) {
  if (mesh.triangles.empty()) return;
  const Color c{mesh.color.r * tint.r, mesh.color.g * tint.g, mesh.color.b * tint.b, mesh.color.a * tint.a};
  if (c.a <= 0) return;
  const int base = static_cast<int>(batch.vertices.size());
  for (const Vec2& p : mesh.points) {
    const Vec4 s = toPixels * Vec4(p.x, p.y, 0.f, 1.f);
    batch.addVertex(Vec2(s.x, s.y), c);
  }
  for (int i : mesh.triangles) batch.indices.push_back(base + i);
  if (batch.featherPixels <= 0) return;
  for (const MeshRing& ring : mesh.rings) batch.featherRing(ring.indices, ring.hole, base);
}

void appendSprite(GeometryBatch& batch, const Sprite& sprite, const Mat4& toPixels, const Color& tint) {
  for (const ShapeMesh& m : sprite.meshes()) appendMesh(batch, m, toPixels, tint);
}

float signedArea2(const std::vector<Vec2>& p) {
  float a = 0;
  for (size_t i = 0, n = p.size(); i < n; ++i) a += cross(p[i], p[(i + 1) % n]);
  return a;
}

std::vector<int> triangulate(const std::vector<Vec2>& points) {
  std::vector<int> out, v;
  triangulateInto(points, out, v);
  return out;
}

namespace {
void triangulateInto(const std::vector<Vec2>& points, std::vector<int>& out, std::vector<int>& v) {
  out.clear();
  const int n = static_cast<int>(points.size());
  if (n < 3) return;
  v.resize(n);
  for (int i = 0; i < n; ++i) v[i] = i;
  if (signedArea2(points) < 0) std::reverse(v.begin(), v.end());
  // Ear clipping: cut off a convex corner with no other point inside it, again
  // and again; a shape with no ear left (crossing itself) is finished as a fan.
  while (v.size() > 3) {
    bool cut = false;
    const size_t m = v.size();
    for (size_t i = 0; i < m && !cut; ++i) {
      const int a = v[(i + m - 1) % m], b = v[i], c = v[(i + 1) % m];
      const Vec2 pa = points[a], pb = points[b], pc = points[c];
      if (cross(pb - pa, pc - pb) <= 1e-12f) continue;
      bool empty = true;
      for (size_t k = 0; k < m && empty; ++k) {
        const int q = v[k];
        if (q == a || q == b || q == c) continue;
        if (insideTriangle(points[q], pa, pb, pc)) empty = false;
      }
      if (!empty) continue;
      out.insert(out.end(), {a, b, c});
      v.erase(v.begin() + static_cast<long>(i));
      cut = true;
    }
    if (!cut) break;
  }
  for (size_t i = 1; i + 1 < v.size(); ++i) out.insert(out.end(), {v[0], v[i], v[i + 1]});
}
}  // namespace

ShapeMesh strokeMesh(const std::vector<Vec2>& points, float width, const Color& color, bool closed) {
  ShapeMesh mesh;
  mesh.color = color;
  const std::vector<Vec2> p = withoutRepeats(points, closed);
  const int n = static_cast<int>(p.size());
  if (n < 2 || width <= 0) return mesh;
  if (closed && n < 3) closed = false;
  std::vector<Vec2> m, normals;
  mitres(p, closed, m, normals);
  const float h = width * 0.5f;
  mesh.points.resize(2 * n);
  for (int i = 0; i < n; ++i) {
    mesh.points[i] = p[i] + m[i] * h;
    mesh.points[n + i] = p[i] - m[i] * h;
  }
  const int segments = closed ? n : n - 1;
  for (int i = 0; i < segments; ++i) {
    const int j = (i + 1) % n;
    mesh.triangles.insert(mesh.triangles.end(), {i, n + i, n + j, i, n + j, j});
  }
  if (!closed) {
    MeshRing ring;
    for (int i = 0; i < n; ++i) ring.indices.push_back(i);
    for (int i = n - 1; i >= 0; --i) ring.indices.push_back(n + i);
    mesh.rings.push_back(std::move(ring));
    return mesh;
  }
  // A closed band: the larger loop is its outside, the smaller one a hole.
  MeshRing left, right;
  std::vector<Vec2> lp(mesh.points.begin(), mesh.points.begin() + n);
  std::vector<Vec2> rp(mesh.points.begin() + n, mesh.points.end());
  for (int i = 0; i < n; ++i) left.indices.push_back(i), right.indices.push_back(n + i);
  const bool leftOuter = std::abs(signedArea2(lp)) >= std::abs(signedArea2(rp));
  (leftOuter ? right : left).hole = true;
  mesh.rings.push_back(std::move(left));
  mesh.rings.push_back(std::move(right));
  return mesh;
}

}  // namespace engine
