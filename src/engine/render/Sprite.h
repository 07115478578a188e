#pragma once
// A sprite: a vector drawing read from assets/sprites/*.json, tessellated once
// when it is loaded. One sprite unit is one world unit at scale 1.
//
//   "Target": {
//     "pivot": [0, 0],
//     "shapes": [
//       {"type": "circle", "center": [0, 0], "radius": 0.5, "fill": "#e04040",
//        "outline": "#202020", "outlineWidth": 0.04},
//       {"type": "rect", "center": [0, 0], "size": [1, 0.2], "radius": 0.05, "rotation": 30, "fill": ...},
//       {"type": "ellipse", "center": [0, 0], "radii": [0.5, 0.3], "fill": ...},
//       {"type": "polygon", "points": [[0, 0], [1, 0], [0, 1]], "fill": ...},
//       {"type": "line", "points": [[0, 0], [1, 1]], "width": 0.05, "color": ..., "closed": false}
//     ]
//   }
//
// Shapes draw in order (later on top). Colours are "#rrggbb[aa]" or [r, g, b(, a)].
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/data/Fields.h"
#include "engine/render/Geometry.h"

namespace engine {

class Sprite {
 public:
  static constexpr const char* kAssetFolder = "sprites";
  // Null with `error` set ("shapes/2/radius: ...") when the definition is malformed.
  static std::shared_ptr<Sprite> fromJson(const std::string& name, const Json& json, std::string& error);
  // A sprite made in code (built-in shapes, tests); points already relative to the pivot.
  static std::shared_ptr<Sprite> fromMeshes(std::string name, std::vector<ShapeMesh> meshes);

  const std::string& name() const { return name_; }
  // The drawing's point placed at the object's origin, in sprite units.
  Vec2 pivot() const { return pivot_; }
  // Tessellated shapes, points relative to the pivot, in drawing order.
  const std::vector<ShapeMesh>& meshes() const { return meshes_; }
  // The box around every point, relative to the pivot.
  Vec2 boundsMin() const { return boundsMin_; }
  Vec2 boundsMax() const { return boundsMax_; }
  Vec2 size() const { return boundsMax_ - boundsMin_; }

 private:
  void computeBounds();
  std::string name_;
  Vec2 pivot_{0, 0};
  std::vector<ShapeMesh> meshes_;
  Vec2 boundsMin_{0, 0}, boundsMax_{0, 0};
};

}  // namespace engine
