#pragma once
#include <box2d/b2_common.h>
#include <box2d/b2_math.h>

#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/world/Pose2D.h"

namespace engine {
class Collider2D;
}

// A collider's outline as Box2D sees it: projected onto the xy plane through
// the object's full 3D world matrix and expressed in its body's frame.
namespace engine::physics {

// Projected outlines thinner or shorter than this never reach Box2D: its
// polygon code asserts on degenerate shapes.
constexpr float kMinExtent = b2_linearSlop;
// Nor does one with a vertex farther than this from its body's origin (the
// fields that shape it are bounded at load; scales through a hierarchy are not).
constexpr float kMaxExtent = 1e5f;
// A projected vertex that moved less than this (relative) keeps its shape, so
// float noise from writing poses back never restarts contacts.
constexpr float kShapeTolerance = 1e-5f;

// A closed outline comes back counter-clockwise (mirrored ones re-wound), or
// empty when seen edge-on; an open one keeps only the segments long enough to
// exist.
struct ProjectedShape {
  bool closed = true;
  std::vector<b2Vec2> points;                       // closed: polygon vertices
  std::vector<std::pair<b2Vec2, b2Vec2>> segments;  // open: edges
  bool empty() const { return closed ? points.empty() : segments.empty(); }
};

// Projects `outline` (the collider's, before its offset) into `out`, reusing
// its storage and `pts` as scratch space.
void project(const Collider2D& c, const std::vector<Vec2>& outline, const Pose2D& frame, std::vector<Vec2>& pts,
             ProjectedShape& out);

// Same kind, same counts, every vertex within kShapeTolerance.
bool sameShape(const ProjectedShape& a, const ProjectedShape& b);

}  // namespace engine::physics
