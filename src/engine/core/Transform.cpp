#include "engine/core/Transform.h"

#include <atomic>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/SceneObject.h"

namespace engine {

// World values are remembered per transform. A transform's memo is keyed on its
// own version and on the stamp of its parent's memo; a memo that is renewed
// takes a new stamp from one process-wide counter, so no two sets of values ever
// share a stamp (a version sum may repeat after a move to another parent; a
// stamp does not). Every change of a local value or of the parent bumps the
// version, and an object's children go with it when it is destroyed, so a key
// that still matches means the values are what the chain gives today. A miss
// computes a part with the same expression as a read without a memo did, from
// the parent's remembered parts: the values are bit for bit the same.
namespace {
std::atomic<uint64_t> lastStamp{0};
}

void Transform::setLocalPosition(const Vec3& p) {
  localPosition_ = p;
  ++version_;
}
void Transform::setLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
  ++version_;
}
void Transform::setLocalScale(const Vec3& s) {
  localScale_ = s;
  ++version_;
}

const Transform* Transform::parentTransform() const {
  const SceneObject* p = owner_->parent();
  return p ? &p->transform() : nullptr;
}

uint64_t Transform::refresh() const {
  const Transform* parent = parentTransform();
  const uint64_t parentStamp = parent ? parent->refresh() : 0;
  if (memo_.stamp == 0 || memo_.version != version_ || memo_.parentStamp != parentStamp) {
    memo_.stamp = lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
    memo_.version = version_;
    memo_.parentStamp = parentStamp;
    memo_.have = 0;
  }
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
  refresh();
  return freshWorld();
}

Vec3 Transform::position() const {
  if (!owner_->parent()) return localPosition_;
  refresh();
  return freshPosition();
}

Quat Transform::rotation() const {
  if (!owner_->parent()) return localRotation_;
  refresh();
  return freshRotation();
}

Vec3 Transform::lossyScale() const {
  if (!owner_->parent()) return localScale_;
  refresh();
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
  refresh();
  return Vec3(freshWorld() * Vec4(local, 1.f));
}

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
  refresh();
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
