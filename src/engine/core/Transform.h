#pragma once
#include "engine/core/Math.h"

namespace engine {

class SceneObject;

// Position, rotation and scale of a scene object, relative to its parent.
// World values are derived from the chain of parents and remembered until this
// transform or an ancestor changes (see Transform.cpp).
class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) {}

  SceneObject& object() const { return *owner_; }

  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void setLocalPosition(const Vec3& p);
  void setLocalRotation(const Quat& q);
  void setLocalScale(const Vec3& s);
  Vec3 localEulerAngles() const { return quatToEuler(localRotation_); }
  void setLocalEulerAngles(const Vec3& degrees) { setLocalRotation(eulerToQuat(degrees)); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return quatToEuler(rotation()); }
  Vec3 lossyScale() const;
  void setPosition(const Vec3& world);
  void setRotation(const Quat& world);
  void setEulerAngles(const Vec3& degrees) { setRotation(eulerToQuat(degrees)); }

  Mat4 localMatrix() const { return freshLocal(); }
  Mat4 worldMatrix() const;
  Vec3 transformPoint(const Vec3& local) const;
  Vec3 inverseTransformPoint(const Vec3& world) const;

  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }

  // Turns the object (in world space) so that local +z points along `direction`
  // with local +y on `up`'s side. A zero direction leaves the rotation alone.
  void lookRotation(const Vec3& direction, const Vec3& up = Vec3(0, 1, 0));

  // Counts every change of this transform's local values; with the parents'
  // counts it tells whether the world pose may have moved.
  uint64_t version() const { return version_; }
  // Sum of this and every ancestor's version: changes when the world pose may have.
  uint64_t worldVersion() const;
  // A number for the world pose as it stands: a new one, never given before in
  // the process, once this transform, an ancestor or the parent changed.
  uint64_t worldStamp() const;

 private:
  friend class SceneObject;
  SceneObject* owner_;
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  uint64_t version_ = 0;

  // The remembered world values (see Transform.cpp). `have` says which parts
  // are filled; they hold while `valid`, which a change of this transform or of
  // an ancestor clears.
  enum : uint8_t { kWorld = 1, kInverse = 2, kRotation = 4, kPosition = 8, kScale = 16 };
  struct WorldMemo {
    bool valid = false;
    uint8_t have = 0;
    uint64_t stamp = 0;  // given when made valid
    Mat4 world{1.f};
    Mat4 inverse{1.f};
    Quat rotation{1, 0, 0, 0};
    Vec3 position{0, 0, 0};
    Vec3 scale{1, 1, 1};
  };
  mutable WorldMemo memo_;
  mutable Mat4 local_{1.f};
  mutable uint64_t localVersion_ = 0;  // version_ + 1 that local_ was made at; 0: none
  // Counts a change of the local values or of the parent.
  void changed();
  // Clears what this transform and its descendants remember.
  void forget();
  const Transform* parentTransform() const;
  // Makes the memo of this and every ancestor valid (keeping what still holds).
  void validate() const;
  const Mat4& freshLocal() const;
  // The parts, once validate() has run on this transform.
  const Mat4& freshWorld() const;
  const Mat4& freshInverse() const;
  const Quat& freshRotation() const;
  const Vec3& freshPosition() const;
  const Vec3& freshScale() const;
};

}  // namespace engine
