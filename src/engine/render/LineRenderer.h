#pragma once
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

// A line strip through its points, `width` world units wide, mitred at the
// joins. Points are in world space unless useWorldSpace is off (then in the
// object's local space, following its transform).
class LineRenderer : public Renderer {
  QUIVER_COMPONENT(LineRenderer)
 public:
  float width = 0.1f;
  Color color;
  std::vector<Vec3> positions;
  bool useWorldSpace = true;
  bool loop = false;  // joins the last point back to the first

  void setWidth(float w) { width = w < 0 ? 0 : w; }
  int positionCount() const { return static_cast<int>(positions.size()); }
  // Keeps the points that remain; new ones start at the origin.
  void setPositionCount(int count);
  // Out-of-range indices are logged and skipped.
  void setPosition(int index, const Vec3& position);
  Vec3 getPosition(int index) const;
  void setPositions(std::vector<Vec3> points) { positions = std::move(points); }
  void setColor(const Color& c) { color = c; }

  void appendGeometry(GeometryBatch& batch, const Mat4& worldToPixels) const override;

  static void describe(TypeBuilder<LineRenderer>& t);
};

}  // namespace engine
