#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/Fields.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {

class PhysicsSystem;

// Base of the 2D colliders. A collider belongs to the rigid body on its own
// object or its nearest ancestor, and is static when there is none. It takes
// part in the world while it is enabled on an active object. Its shape is the
// projection onto the xy plane of its outline through the object's full world
// transform.
class Collider2D : public Component {
 public:
  Vec2 offset{0, 0};
  // False: no solid contact between this collider and one on a body of the
  // other kind among kinematic and dynamic (a corpse part and an animated
  // part pass through each other); triggers meet it as before.
  bool kinematicContacts = true;

  bool isTrigger() const { return trigger_; }
  void setTrigger(bool trigger) { trigger_ = trigger; }
  // The body it moves with now, or null when static or out of the world.
  Rigidbody2D* attachedRigidbody() const;
  // Box2D shapes it has now: 0 when out of the world or seen edge-on.
  int shapeCount() const;

  // The outline in the object's local xy plane (before the offset): a closed
  // polygon, or an open chain of segments. outlineInto fills `out` in place
  // (the physics system reuses one list, so a step allocates nothing).
  virtual void outlineInto(std::vector<Vec2>& out) const = 0;
  // Whether the outline is `outline` now (cheaper than filling a list).
  virtual bool outlineEquals(const std::vector<Vec2>& outline) const = 0;
  std::vector<Vec2> outline() const {
    std::vector<Vec2> out;
    outlineInto(out);
    return out;
  }
  virtual bool closedOutline() const = 0;

  // Brings in a physics system when the engine has none.
  void awake() override;

 protected:
  template <class T>
  static void describeCollider(TypeBuilder<T>& t) {
    t.field("offset", &Collider2D::offset).range(-kMaxPhysicsExtent, kMaxPhysicsExtent);
    t.field("kinematicContacts", &Collider2D::kinematicContacts);
    t.template property<bool>(
        "isTrigger", [](const T& c) { return c.isTrigger(); }, [](T& c, const bool& v) { c.setTrigger(v); });
    t.template property<Handle<Rigidbody2D>>(
        "attachedRigidbody", [](const T& c) { return Handle<Rigidbody2D>(c.attachedRigidbody()); }, nullptr);
    t.template property<int>("shapeCount", [](const T& c) { return c.shapeCount(); }, nullptr);
  }

 private:
  bool trigger_ = false;
};

}  // namespace engine
