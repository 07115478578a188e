#include "engine/core/Transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/SceneObject.h"

namespace engine {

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

Mat4 Transform::localMatrix() const {
  Mat4 m = glm::translate(Mat4(1.f), localPosition_);
  m = m * glm::mat4_cast(localRotation_);
  return glm::scale(m, localScale_);
}

Mat4 Transform::worldMatrix() const {
  const SceneObject* p = owner_->parent();
  return p ? p->transform().worldMatrix() * localMatrix() : localMatrix();
}

Vec3 Transform::position() const {
  const SceneObject* p = owner_->parent();
  return p ? p->transform().transformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const {
  const SceneObject* p = owner_->parent();
  return p ? glm::normalize(p->transform().rotation() * localRotation_) : localRotation_;
}

Vec3 Transform::lossyScale() const {
  const SceneObject* p = owner_->parent();
  return p ? p->transform().lossyScale() * localScale_ : localScale_;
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
  return Vec3(worldMatrix() * Vec4(local, 1.f));
}

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
  return Vec3(glm::inverse(worldMatrix()) * Vec4(world, 1.f));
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
