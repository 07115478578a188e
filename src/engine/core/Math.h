#pragma once
// Vector and rotation types shared by the engine and the game.
#define GLM_FORCE_XYZW_ONLY
// glm::rotation (the turn from one direction to another) is one of glm's
// experimental extensions, which refuse to be included without this.
#ifndef GLM_ENABLE_EXPERIMENTAL
#define GLM_ENABLE_EXPERIMENTAL
#endif
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.f;
inline constexpr float kRad2Deg = 180.f / kPi;

// Euler angles in degrees, applied about z first, then x, then y (each about the
// parent's axes): q = qy * qx * qz.
Quat eulerToQuat(const Vec3& degrees);
// The inverse of eulerToQuat, each angle in [0, 360).
Vec3 quatToEuler(const Quat& q);
// A rotation whose local +z points along `forward` with local +y on `up`'s side.
// A zero `forward` gives `current` back; a `forward` parallel to `up` gives the
// shortest turn from current's +z onto it.
Quat lookRotation(const Vec3& forward, const Vec3& up, const Quat& current);
// Wraps an angle into [0, 360).
float wrapDegrees(float degrees);

}  // namespace engine
