/*
 * Gives game code a rigid body whose live state sits in Box2D. Velocities are read from the Box2D
 * body while there is one and from the stored members otherwise; setters write both. Forces are
 * queued here until a fixed step takes them. The public units are degrees, converted to radians at
 * the Box2D calls.
 */
#include "engine/physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

Rigidbody2D* Rigidbody2D::ensureOn(SceneObject& object) {
  if (auto* existing = object.getComponent<Rigidbody2D>()) return existing;
  return object.addComponent<Rigidbody2D>();
}

void Rigidbody2D::awake() { PhysicsSystem::of(engine()); }

// Looked up afresh on each call rather than cached, because the body comes and goes as the
// component enters and leaves the world.
b2Body* Rigidbody2D::body() const {
  const PhysicsSystem* s = PhysicsSystem::find(engine());
  return s ? s->box2dBodyOf(*this) : nullptr;
}

Vec2 Rigidbody2D::velocity() const {
  if (b2Body* b = body()) return {b->GetLinearVelocity().x, b->GetLinearVelocity().y};
  return velocity_;
}

void Rigidbody2D::setVelocity(Vec2 v) {
  // Stored even while a body exists, but the simulation does not update this copy; keepVelocity()
  // refreshes it.
  velocity_ = v;
  if (b2Body* b = body()) {
    b->SetLinearVelocity({v.x, v.y});
    // Box2D does not move a sleeping body, and setting a zero velocity would not wake it.
    b->SetAwake(true);
  }
}

float Rigidbody2D::angularVelocity() const {
  b2Body* b = body();
  return b ? b->GetAngularVelocity() * kRad2Deg : angularVelocity_;
}

void Rigidbody2D::setAngularVelocity(float degreesPerSecond) {
  angularVelocity_ = degreesPerSecond;
  if (b2Body* b = body()) {
    b->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
    b->SetAwake(true);
  }
}

void Rigidbody2D::setMass(float m) {
  // Written as a negation so that NaN is refused too; the old mass stays.
  if (!(m > 0)) {
    Log::warning("Rigidbody2D on '" + object().path() + "': mass must be positive; keeping " + std::to_string(mass));
    return;
  }
  mass = m;
}

// The zero point is a filler, since the false flag marks a force without a point of its own.
void Rigidbody2D::addForce(Vec2 force) { forces_.push_back({force, {0, 0}, false}); }

void Rigidbody2D::addForceAtPosition(Vec2 force, Vec2 worldPoint) { forces_.push_back({force, worldPoint, true}); }

bool Rigidbody2D::inWorld() const {
  const PhysicsSystem* s = PhysicsSystem::find(engine());
  // Asks for a record, whereas isAwake() needs the Box2D body itself.
  return s && s->participates(*this);
}

bool Rigidbody2D::isAwake() const {
  b2Body* b = body();
  return b && b->IsAwake();
}

void Rigidbody2D::wakeUp() {
  if (b2Body* b = body()) b->SetAwake(true);
}

void Rigidbody2D::describe(TypeBuilder<Rigidbody2D>& t) {
  t.field("gravityScale", &Rigidbody2D::gravityScale)
      .field("mass", &Rigidbody2D::mass)
      .field("fixedRotation", &Rigidbody2D::fixedRotation)
      .field("continuousCollision", &Rigidbody2D::continuousCollision);
  // These go through the setters, so a velocity written by name also reaches a live body and wakes
  // it.
  t.property<bool>(
      "isKinematic", [](const Rigidbody2D& b) { return b.isKinematic(); },
      [](Rigidbody2D& b, const bool& v) { b.setKinematic(v); });
  t.property<Vec2>(
      "velocity", [](const Rigidbody2D& b) { return b.velocity(); },
      [](Rigidbody2D& b, const Vec2& v) { b.setVelocity(v); });
  t.property<float>(
      "angularVelocity", [](const Rigidbody2D& b) { return b.angularVelocity(); },
      [](Rigidbody2D& b, const float& v) { b.setAngularVelocity(v); });
  t.property<bool>("inWorld", [](const Rigidbody2D& b) { return b.inWorld(); }, nullptr);
  t.property<bool>("awake", [](const Rigidbody2D& b) { return b.isAwake(); }, nullptr);
  t.check([](Rigidbody2D& b) -> std::string {
    if (!(b.mass > 0)) return "mass must be a positive number";
    return {};
  });
}

}  // namespace engine
