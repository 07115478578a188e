#include "engine/core/Math.h"

#include <cmath>

namespace engine {

Quat eulerToQuat(const Vec3& d) {
  const Quat qx = glm::angleAxis(d.x * kDeg2Rad, Vec3(1, 0, 0));
  const Quat qy = glm::angleAxis(d.y * kDeg2Rad, Vec3(0, 1, 0));
  const Quat qz = glm::angleAxis(d.z * kDeg2Rad, Vec3(0, 0, 1));
  return glm::normalize(qy * qx * qz);
}

float wrapDegrees(float deg) {
  float w = std::fmod(deg, 360.f);
  if (w < 0) w += 360.f;
  if (w >= 360.f) w -= 360.f;
  // Tiny negative rounding noise would otherwise read back as 359.99999.
  if (w > 359.9999f) w = 0.f;
  return w;
}

Vec3 quatToEuler(const Quat& qIn) {
  const Quat q = glm::normalize(qIn);
  // Rotation matrix of q = Ry * Rx * Rz; read the angles back from its entries.
  const glm::mat3 m = glm::mat3_cast(q);
  // glm is column-major: m[col][row].
  const float r12 = m[2][1];  // row 1, col 2 = -sin(x)
  float sx = -r12;
  sx = std::fmax(-1.f, std::fmin(1.f, sx));
  const float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);  // r02, r22
    z = std::atan2(m[0][1], m[1][1]);  // r10, r11
  } else {
    // Gimbal lock: put the whole turn into y.
    z = 0.f;
    y = std::atan2(-m[0][2], m[0][0]);
  }
  return {wrapDegrees(x * kRad2Deg), wrapDegrees(y * kRad2Deg), wrapDegrees(z * kRad2Deg)};
}

Quat lookRotation(const Vec3& forwardIn, const Vec3& upIn, const Quat& current) {
  const float len = glm::length(forwardIn);
  if (len < 1e-6f) return current;
  const Vec3 f = forwardIn / len;
  Vec3 up = upIn;
  if (glm::length(up) < 1e-6f) up = Vec3(0, 1, 0);
  up = glm::normalize(up);
  Vec3 right = glm::cross(up, f);
  if (glm::length(right) < 1e-6f) {
    // Forward lies along up: turn the current +z onto it by the shortest arc.
    const Vec3 z = glm::normalize(current * Vec3(0, 0, 1));
    return glm::normalize(glm::rotation(z, f) * current);
  }
  right = glm::normalize(right);
  const Vec3 u = glm::cross(f, right);
  glm::mat3 m(right, u, f);  // columns: local x, y, z in world
  return glm::normalize(glm::quat_cast(m));
}

}  // namespace engine
