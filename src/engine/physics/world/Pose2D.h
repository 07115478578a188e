#pragma once
#include <box2d/b2_math.h>

#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

// Conversions between the engine's 3D poses and Box2D's 2D ones.
namespace engine::physics {

inline b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 fromB2(b2Vec2 v) { return {v.x, v.y}; }

// A 3D rotation split as twist(about world z) * swing: the twist is the body's
// 2D angle, the swing (applied first) shapes the projection.
inline float twistAngle(const Quat& q) {
  const float n = std::sqrt(q.w * q.w + q.z * q.z);
  if (n < 1e-6f) return 0;  // a half turn about an axis in the xy plane: no defined twist
  return std::remainder(2.0f * std::atan2(q.z, q.w), 2.0f * kPi);
}

inline Quat twistQuat(float angle) { return glm::angleAxis(angle, Vec3(0, 0, 1)); }

struct Pose2D {
  Vec2 position{0, 0};
  float angle = 0;
};

inline Pose2D poseOf(const Transform& t) {
  const Vec3 p = t.position();
  return {{p.x, p.y}, twistAngle(t.rotation())};
}

// World xy seen from a 2D frame.
inline Vec2 toFrame(const Pose2D& frame, Vec2 world) {
  const Vec2 d = world - frame.position;
  const float c = std::cos(frame.angle), s = std::sin(frame.angle);
  return {c * d.x + s * d.y, -s * d.x + c * d.y};
}

// Ancestors above the object (0 for a root): parents come before children.
inline int depthOf(const SceneObject& o) {
  int d = 0;
  for (const SceneObject* p = o.parent(); p; p = p->parent()) ++d;
  return d;
}

}  // namespace engine::physics
