/*
 * Turns a list of 3D points into a flat band of triangles. The band is rebuilt on each
 * appendGeometry call and nothing is cached, so a changed point or width shows at the next draw.
 * setPosition never grows the list: setPositionCount or setPositions has to make room first.
 */
#include "engine/render/LineRenderer.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Geometry.h"

namespace engine {

void LineRenderer::setPositionCount(int count) {
  if (count < 0) {
    Log::warning("LineRenderer on " + object().path() + ": a point count cannot be negative (" +
                 std::to_string(count) + ")");
    count = 0;
  }
  positions.resize(static_cast<size_t>(count), Vec3(0));
}

void LineRenderer::setPosition(int index, const Vec3& position) {
  if (index < 0 || index >= positionCount()) {
    Log::warning("LineRenderer on " + object().path() + ": no point " + std::to_string(index) + " of " +
                 std::to_string(positionCount()));
    return;
  }
  positions[static_cast<size_t>(index)] = position;
}

Vec3 LineRenderer::getPosition(int index) const {
  // Unlike setPosition, a bad index is not logged; the origin comes back, which looks the same as
  // a real point there.
  if (index < 0 || index >= positionCount()) return Vec3(0);
  return positions[static_cast<size_t>(index)];
}

void LineRenderer::appendGeometry(GeometryBatch& batch, const Mat4& worldToPixels) const {
  if (positions.size() < 2 || width <= 0) return;
  // The band is laid out in the points' own plane (world or local xy), so its
  // width is in world units and turns with the object; then it is projected.
  std::vector<Vec2> flat;
  flat.reserve(positions.size());
  // z is dropped, so points that differ only in depth land on the same spot.
  for (const Vec3& p : positions) flat.emplace_back(p.x, p.y);
  ShapeMesh mesh = strokeMesh(flat, width, color, loop);
  // Local points go through the object's matrix first, then to pixels.
  const Mat4 m = useWorldSpace ? worldToPixels : worldToPixels * object().transform().worldMatrix();
  appendMesh(batch, mesh, m, Color{});
}

void LineRenderer::describe(TypeBuilder<LineRenderer>& t) {
  t.field("width", &LineRenderer::width)
      .field("color", &LineRenderer::color)
      .field("positions", &LineRenderer::positions)
      .field("useWorldSpace", &LineRenderer::useWorldSpace)
      .field("loop", &LineRenderer::loop);
  describeSorting(t);
}

}  // namespace engine
