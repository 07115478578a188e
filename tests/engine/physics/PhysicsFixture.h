#pragma once
// A headless engine with a physics system, no gravity unless a test sets it,
// and helpers to build bodies and colliders in code.
#include <functional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/FreeFallBody.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody2D.h"

namespace physics_test {

using namespace engine;

// Writes every contact event it hears as "Self enter Other" (or exit,
// collision) into a shared list, then runs an optional reaction.
class Recorder : public Component {
  QUIVER_COMPONENT(Recorder)

 public:
  std::vector<std::string>* events = nullptr;
  std::function<void(Recorder&, const std::string& kind, Collider2D& other)> react;

  void onTriggerEnter2D(Collider2D& other) override { note("enter", other); }
  void onTriggerExit2D(Collider2D& other) override { note("exit", other); }
  void onCollisionEnter2D(Collider2D& other) override { note("collision", other); }

 private:
  void note(const std::string& kind, Collider2D& other) {
    if (events) events->push_back(object().name() + " " + kind + " " + other.object().name());
    if (react) react(*this, kind, other);
  }
};

class PhysicsFixture : public testing_support::EngineFixture {
 public:
  enum class Kind { Static, Dynamic, Kinematic };

 protected:
  PhysicsFixture() {
    physics = &engine().addSystem(std::make_unique<PhysicsSystem>());
    physics->setGravity({0, 0});
  }

  SceneObject* object(const std::string& name, Vec2 position, SceneObject* parent = nullptr) {
    SceneObject* o = engine().createObject(name, parent);
    o->transform().setPosition({position.x, position.y, 0});
    return o;
  }
  BoxCollider2D* box(SceneObject* o, Vec2 size, bool trigger = false) {
    auto* b = o->addComponent<BoxCollider2D>();
    b->size = size;
    b->setTrigger(trigger);
    return b;
  }
  Rigidbody2D* body(SceneObject* o, bool kinematic = false) {
    auto* rb = Rigidbody2D::ensureOn(*o);
    rb->setKinematic(kinematic);
    return rb;
  }
  Recorder* record(SceneObject* o) {
    auto* r = o->addComponent<Recorder>();
    r->events = &events;
    return r;
  }
  // An object with a box collider (and a dynamic or kinematic body if asked).
  SceneObject* part(const std::string& name, Vec2 position, Vec2 size, Kind kind, bool trigger = false) {
    SceneObject* o = object(name, position);
    if (kind != Kind::Static) body(o, kind == Kind::Kinematic);
    box(o, size, trigger);
    record(o);
    return o;
  }
  bool heard(const std::string& event) const {
    for (auto& e : events)
      if (e == event) return true;
    return false;
  }
  int count(const std::string& event) const {
    int n = 0;
    for (auto& e : events) n += e == event;
    return n;
  }
  static Vec2 xy(SceneObject* o) {
    const Vec3 p = o->transform().position();
    return {p.x, p.y};
  }

  PhysicsSystem* physics = nullptr;
  std::vector<std::string> events;
};

}  // namespace physics_test
