#include "engine/core/Transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/SceneObject.h"

namespace engine {

// World values are remembered per transform and dropped as soon as they may be
// wrong: every change of a local value or of the parent calls forget(), which
// clears this transform's memo and those of its descendants. A memo is made
// valid again only after its parent's (validate() goes up first), so a valid
// memo has valid ancestors, and forget() can stop at a memo already cleared:
// everything under it is cleared too. Objects are created with a cleared memo
// and destroyed with their whole subtree. Nothing here depends on versions,
// whose sums up a chain may repeat after a move to another parent.
//
// A part is computed when first asked for, with the same expression as a read
// without a memo did, from the parent's remembered parts: the values are bit
// for bit the same.

void Transform::changed() {
  ++version_;
  forget();
}

void Transform::forget() {
  if (!memo_.valid) return;
  memo_.valid = false;
  for (SceneObject* child : owner_->children()) child->transform().forget();
}

void Transform::setLocalPosition(const Vec3& p) {
  localPosition_ = p;
  changed();
}
void Transform::setLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
  changed();
}
void Transform::setLocalScale(const Vec3& s) {
  localScale_ = s;
  changed();
}

const Transform* Transform::parentTransform() const {
  const SceneObject* p = owner_->parent();
  return p ? &p->transform() : nullptr;
}

namespace {
uint64_t gLastStamp = 0;  // the stamp of the memo made valid last
}  // namespace

void Transform::validate() const {
  if (memo_.valid) return;
  if (const Transform* parent = parentTransform()) parent->validate();
  memo_.have = 0;
  memo_.valid = true;
  memo_.stamp = ++gLastStamp;
}

uint64_t Transform::worldStamp() const {
  validate();
  return memo_.stamp;
}

const Mat4& Transform::freshLocal() const {
  if (localVersion_ != version_ + 1) {
    Mat4 m = glm::translate(Mat4(1.f), localPosition_);
    m = m * glm::mat4_cast(localRotation_);
    local_ = glm::scale(m, localScale_);
    localVersion_ = version_ + 1;
  }
  return local_;
}

const Mat4& Transform::freshWorld() const {
  if (!(memo_.have & kWorld)) {
    const Transform* parent = parentTransform();
    memo_.world = parent ? parent->freshWorld() * freshLocal() : freshLocal();
    memo_.have |= kWorld;
  }
  return memo_.world;
}

const Mat4& Transform::freshInverse() const {
  if (!(memo_.have & kInverse)) {
    memo_.inverse = glm::inverse(freshWorld());
    memo_.have |= kInverse;
  }
  return memo_.inverse;
}

const Quat& Transform::freshRotation() const {
  if (!(memo_.have & kRotation)) {
    const Transform* parent = parentTransform();
    memo_.rotation = parent ? glm::normalize(parent->freshRotation() * localRotation_) : localRotation_;
    memo_.have |= kRotation;
  }
  return memo_.rotation;
}

const Vec3& Transform::freshPosition() const {
  if (!(memo_.have & kPosition)) {
    const Transform* parent = parentTransform();
    memo_.position = parent ? Vec3(parent->freshWorld() * Vec4(localPosition_, 1.f)) : localPosition_;
    memo_.have |= kPosition;
  }
  return memo_.position;
}

const Vec3& Transform::freshScale() const {
  if (!(memo_.have & kScale)) {
    const Transform* parent = parentTransform();
    memo_.scale = parent ? parent->freshScale() * localScale_ : localScale_;
    memo_.have |= kScale;
  }
  return memo_.scale;
}

Mat4 Transform::worldMatrix() const {
  validate();
  return freshWorld();
}

Vec3 Transform::position() const {
  if (!owner_->parent()) return localPosition_;
  validate();
  return freshPosition();
}

Quat Transform::rotation() const {
  if (!owner_->parent()) return localRotation_;
  validate();
  return freshRotation();
}

Vec3 Transform::lossyScale() const {
  if (!owner_->parent()) return localScale_;
  validate();
  return freshScale();
}

void Transform::setPosition(const Vec3& world) {
  const SceneObject* p = owner_->parent();
  setLocalPosition(p ? p->transform().inverseTransformPoint(world) : world);
}

void Transform::setRotation(const Quat& world) {
  const SceneObject* p = owner_->parent();
  setLocalRotation(p ? glm::inverse(p->transform().rotation()) * world : world);
}

Vec3 Transform::transformPoint(const Vec3& local) const {
  validate();
  return Vec3(freshWorld() * Vec4(local, 1.f));
}

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
  validate();
  return Vec3(freshInverse() * Vec4(world, 1.f));
}

void Transform::lookRotation(const Vec3& direction, const Vec3& up) {
  setRotation(engine::lookRotation(direction, up, rotation()));
}

uint64_t Transform::worldVersion() const {
  uint64_t v = version_;
  for (const SceneObject* p = owner_->parent(); p; p = p->parent()) v += p->transform().version_;
  return v;
}

}  // namespace engine
