/*
 * Turns a collider's outline into the shape Box2D is given, and tells whether a new projection
 * differs enough from the last to rebuild fixtures. PosePush calls project with scratch storage,
 * then sameShape against the shape last built. An outline that cannot be used comes back empty,
 * which leaves the collider without fixtures.
 */
#include "engine/physics/world/ShapeProjection.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider2D.h"

namespace engine::physics {

namespace {

float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

bool near(b2Vec2 a, b2Vec2 b) {
  // Relative to the larger coordinate of `a`, but never below 1: at x = 200 a vertex may differ by
  // 0.002, near the origin by 0.00001.
  const float scale = std::max({1.0f, std::fabs(a.x), std::fabs(a.y)});
  return std::fabs(a.x - b.x) <= kShapeTolerance * scale && std::fabs(a.y - b.y) <= kShapeTolerance * scale;
}

}  // namespace

void project(const Collider2D& c, const std::vector<Vec2>& outline, const Pose2D& frame, std::vector<Vec2>& pts,
             ProjectedShape& out) {
  // Set and emptied before any early return, so a rejected outline never shows the previous
  // collider's vertices.
  out.closed = c.closedOutline();
  out.points.clear();
  out.segments.clear();
  const Mat4 m = c.object().transform().worldMatrix();
  pts.clear();
  for (Vec2 p : outline) {
    const Vec4 w = m * Vec4(p + c.offset, 0, 1);
    pts.push_back(toFrame(frame, {w.x, w.y}));
    // Scales multiplied through the hierarchy can still make an outline no
    // float geometry of Box2D's holds: such a shape never reaches it.
    const Vec2 q = pts.back();
    // Negated so that NaN, which fails every comparison, is rejected too.
    if (!(std::fabs(q.x) <= kMaxExtent && std::fabs(q.y) <= kMaxExtent)) return;
  }
  if (out.closed) {
    if (pts.size() < 3 || pts.size() > b2_maxPolygonVertices) return;
    float area2 = 0, longest = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
      const Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
      area2 += cross(a, b);
      const float len = glm::length(b - a);
      if (len < kMinExtent) return;
      longest = std::max(longest, len);
    }
    // The thinnest width of the outline: edge-on turns collapse it.
    if (std::fabs(area2) * 0.5f / longest < kMinExtent) return;
    // Negative means clockwise, as after a mirroring scale.
    if (area2 < 0) std::reverse(pts.begin(), pts.end());
    for (Vec2 p : pts) out.points.push_back(toB2(p));
  } else {
    // `i + 1 < size` also holds for an empty outline, where `size - 1` would wrap around.
    for (size_t i = 0; i + 1 < pts.size(); ++i)
      if (glm::length(pts[i + 1] - pts[i]) >= kMinExtent) out.segments.emplace_back(toB2(pts[i]), toB2(pts[i + 1]));
  }
}

bool sameShape(const ProjectedShape& a, const ProjectedShape& b) {
  if (a.closed != b.closed || a.points.size() != b.points.size() || a.segments.size() != b.segments.size())
    return false;
  // Compared index by index: the same polygon started from another vertex counts as different.
  for (size_t i = 0; i < a.points.size(); ++i)
    if (!near(a.points[i], b.points[i])) return false;
  for (size_t i = 0; i < a.segments.size(); ++i)
    if (!near(a.segments[i].first, b.segments[i].first) || !near(a.segments[i].second, b.segments[i].second))
      return false;
  return true;
}

}  // namespace engine::physics
