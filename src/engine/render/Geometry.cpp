#include "engine/render/Geometry.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>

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

void drawTriangles(SDL_Renderer* renderer, const std::vector<GeometryVertex>& v, const int* indices, int count,
                   bool blended) {
  static_assert(sizeof(SDL_Color) == 4);
  SDL_SetRenderDrawBlendMode(renderer, blended ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  const auto* base = reinterpret_cast<const uint8_t*>(v.data());
  if (SDL_RenderGeometryRaw(renderer, nullptr, &v[0].x, sizeof(GeometryVertex),
                            reinterpret_cast<const SDL_Color*>(base + offsetof(GeometryVertex, r)),
                            sizeof(GeometryVertex), nullptr, 0, static_cast<int>(v.size()), indices, count,
                            sizeof(int)) != 0)
    SDL_ClearError();  // a renderer that cannot draw geometry draws nothing, every frame alike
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
