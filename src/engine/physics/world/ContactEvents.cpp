#include "engine/physics/world/ContactEvents.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <iterator>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/world/BodyRecords.h"

namespace engine::physics {

namespace {
// Exit handlers may make more colliders leave; this bounds the follow-up rounds.
constexpr int kMaxExitRounds = 64;
}  // namespace

ContactEvents::ContactEvents() {
  // Room for a busy step from the start: lists only grow past it.
  for (auto* keys : {&began_, &now_, &begun_, &entering_}) keys->reserve(256);
  for (auto* list : {&events_, &exits_, &exitBatch_, &pendingExits_}) list->reserve(64);
  targets_.reserve(64);
  touching_.reserve(256);
  nextTouching_.reserve(256);
}

void ContactEvents::BeginContact(b2Contact* contact) {
  const uint64_t sa = contact->GetFixtureA()->GetUserData().pointer;
  const uint64_t sb = contact->GetFixtureB()->GetUserData().pointer;
  if (!sa || !sb || sa == sb) return;
  const bool trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
  began_.push_back({std::min(sa, sb), std::max(sa, sb), trigger});
}

void ContactEvents::colliderLeft(uint64_t serial) {
  auto gone = std::remove_if(touching_.begin(), touching_.end(), [&](const Touch& t) {
    if (t.key.a != serial && t.key.b != serial) return false;
    if (t.pair.announced && t.key.trigger) pendingExits_.push_back({EventKind::TriggerExit, t.key, t.pair.a, t.pair.b});
    return true;
  });
  touching_.erase(gone, touching_.end());
}

void ContactEvents::collect(b2World& world, const BodyRecords& records) {
  // One walk of Box2D's contacts: the pairs touching now, and the candidates
  // of the trigger sweep among the rest.
  now_.clear();
  sweep_.clear();
  for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
    if (!c->IsTouching()) {
      sweep_.consider(c);
      continue;
    }
    const uint64_t sa = c->GetFixtureA()->GetUserData().pointer;
    const uint64_t sb = c->GetFixtureB()->GetUserData().pointer;
    if (!sa || !sb || sa == sb) continue;
    now_.push_back({std::min(sa, sb), std::max(sa, sb), c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor()});
  }
  sortUnique(now_);
  begun_.swap(began_);
  began_.clear();
  sortUnique(begun_);
  sweep_.run(now_, begun_, touching_);
  if (!sweep_.touchingNow().empty()) {
    now_.insert(now_.end(), sweep_.touchingNow().begin(), sweep_.touchingNow().end());
    sortUnique(now_);
  }
  begun_.insert(begun_.end(), sweep_.begunOnly().begin(), sweep_.begunOnly().end());
  sortUnique(begun_);

  events_.clear();
  exits_.clear();
  auto eventFor = [&](EventKind kind, const PairKey& key) {
    return Event{kind, key, records.colliderHandle(key.a), records.colliderHandle(key.b)};
  };
  entering_.clear();
  std::set_union(now_.begin(), now_.end(), begun_.begin(), begun_.end(), std::back_inserter(entering_));
  for (const PairKey& key : entering_) {
    if (findTouching(key)) continue;
    if (!records.hasCollider(key.a) || !records.hasCollider(key.b)) continue;
    events_.push_back(eventFor(key.trigger ? EventKind::TriggerEnter : EventKind::CollisionEnter, key));
    // Met and parted within the step: the exit follows the enter.
    if (!contains(now_, key) && key.trigger) exits_.push_back(eventFor(EventKind::TriggerExit, key));
  }
  for (const Touch& t : touching_)
    if (!contains(now_, t.key) && t.key.trigger && t.pair.announced)
      exits_.push_back({EventKind::TriggerExit, t.key, t.pair.a, t.pair.b});
  // Every pair appears once among the exits.
  std::sort(exits_.begin(), exits_.end(), [](const Event& x, const Event& y) { return x.key < y.key; });

  nextTouching_.clear();
  for (const PairKey& key : now_) {
    if (const Touch* t = findTouching(key)) {
      nextTouching_.push_back(*t);
    } else if (records.hasCollider(key.a) && records.hasCollider(key.b)) {
      nextTouching_.push_back({key, Pair{records.colliderHandle(key.a), records.colliderHandle(key.b), false}});
    }
  }
  touching_.swap(nextTouching_);
  events_.insert(events_.end(), exits_.begin(), exits_.end());
}

// Calls the handler on every component of `self`'s object while `valid` holds.
template <class Valid>
void ContactEvents::send(Collider2D& self, EventKind kind, const Handle<Collider2D>& other, const Valid& valid) {
  SceneObject& o = self.object();
  // The targets sit on a shared stack: a handler may cause another delivery.
  const size_t base = targets_.size();
  for (size_t i = 0; i < o.componentSlots(); ++i)
    if (Component* c = o.componentInSlot(i); !c->removed()) targets_.emplace_back(c);
  const size_t end = targets_.size();
  for (size_t i = base; i < end; ++i) {
    if (!valid()) break;
    Component* c = targets_[i].get();
    Collider2D* x = other.get();
    if (!c || c->removed() || !x) continue;
    switch (kind) {
      case EventKind::TriggerEnter: c->onTriggerEnter2D(*x); break;
      case EventKind::TriggerExit: c->onTriggerExit2D(*x); break;
      case EventKind::CollisionEnter: c->onCollisionEnter2D(*x); break;
    }
  }
  targets_.resize(base);
}

// An enter is dropped once either collider has left the world (disabled,
// deactivated, destroyed) since the step, even if it came back.
void ContactEvents::deliverEnter(const Event& ev, const BodyRecords& records) {
  auto stillThere = [&records, &ev] {
    auto a = records.colliders.find(ev.key.a), b = records.colliders.find(ev.key.b);
    return a != records.colliders.end() && b != records.colliders.end() && a->second->handle == ev.a &&
           b->second->handle == ev.b && ev.a.get() && ev.b.get();
  };
  if (!stillThere()) return;
  if (Touch* t = findTouching(ev.key)) t->pair.announced = true;
  send(*ev.a.get(), ev.kind, ev.b, stillThere);
  if (!stillThere()) return;
  send(*ev.b.get(), ev.kind, ev.a, stillThere);
}

// An exit goes to each side still on an active object, as long as the other
// collider still exists (a disabled or destroyed one is named all the same).
void ContactEvents::deliverExit(const Event& ev) {
  for (int side = 0; side < 2; ++side) {
    const Handle<Collider2D>& self = side == 0 ? ev.a : ev.b;
    const Handle<Collider2D>& other = side == 0 ? ev.b : ev.a;
    auto valid = [&self, &other] {
      Collider2D* s = self.get();
      return s && other.get() && !s->removed() && !s->object().isDestroyed() && s->object().activeInHierarchy();
    };
    if (valid()) send(*self.get(), ev.kind, other, valid);
  }
}

void ContactEvents::deliver(const BodyRecords& records) {
  // By index: handlers never add to this step's list, but keep it safe.
  for (size_t i = 0; i < events_.size(); ++i) {
    const Event ev = events_[i];
    if (ev.kind == EventKind::TriggerExit)
      deliverExit(ev);
    else
      deliverEnter(ev, records);
  }
}

void ContactEvents::deliverPendingExits() {
  for (int round = 0; round < kMaxExitRounds && !pendingExits_.empty(); ++round) {
    exitBatch_.clear();
    exitBatch_.swap(pendingExits_);
    std::stable_sort(exitBatch_.begin(), exitBatch_.end(),
                     [](const Event& x, const Event& y) { return x.key < y.key; });
    for (size_t i = 0; i < exitBatch_.size(); ++i) deliverExit(exitBatch_[i]);
  }
  pendingExits_.clear();
}

}  // namespace engine::physics
