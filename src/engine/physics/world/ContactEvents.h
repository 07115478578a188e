#pragma once
#include <box2d/b2_world_callbacks.h>

#include <vector>

#include "engine/core/Handle.h"
#include "engine/physics/world/ContactPairs.h"
#include "engine/physics/world/TriggerSweep.h"

class b2World;

namespace engine {
class Component;
}

namespace engine::physics {

class BodyRecords;

// Contact events: recorded during a step (Box2D's listener only notes collider
// serials), collected after it into one fixed order and delivered with the
// drop rules; exits of colliders that left the world wait in their own queue.
class ContactEvents : public b2ContactListener {
 public:
  ContactEvents();

  // Box2D's callback: records the pair, creates and destroys nothing.
  void BeginContact(b2Contact* contact) override;

  // Before b2World::Step.
  void stepBegins() { began_.clear(); }
  // The step's events in a fixed order (enters and collisions by pair, then
  // exits by pair); the pairs touching now replace the last step's.
  void collect(b2World& world, const BodyRecords& records);
  // The collected events: enters dropped once a side left the world since
  // the step, exits to each side still on an active object.
  void deliver(const BodyRecords& records);
  // Exits of colliders that left the world, in follow-up rounds while the
  // handlers make more leave.
  void deliverPendingExits();
  // A collider leaves the world: its pairs are forgotten, and an exit is
  // queued for each trigger contact it had announced.
  void colliderLeft(uint64_t serial);

 private:
  template <class Valid>
  void send(Collider2D& self, EventKind kind, const Handle<Collider2D>& other, const Valid& valid);
  void deliverEnter(const Event& ev, const BodyRecords& records);
  void deliverExit(const Event& ev);
  Touch* findTouching(const PairKey& key) { return const_cast<Touch*>(findTouch(touching_, key)); }

  std::vector<Touch> touching_;      // sorted by key
  std::vector<PairKey> began_;       // recorded by the listener during a step
  std::vector<Event> pendingExits_;  // from colliders that left the world
  TriggerSweep sweep_;

  // Working storage of a step, kept so that a steady step allocates nothing.
  std::vector<PairKey> now_, begun_, entering_;
  std::vector<Event> events_, exits_, exitBatch_;
  std::vector<Touch> nextTouching_;
  std::vector<Handle<Component>> targets_;  // a stack: handlers may deliver again
};

}  // namespace engine::physics
