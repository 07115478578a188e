/*
 * Decides which components take part in the physics world and adds or drops their records to
 * match. Each sync method compares what the component wants with what the look-up maps hold, so a
 * repeated call with nothing changed adds and removes no record. A new record starts without Box2D
 * objects. Removal runs the other way: Box2D objects go first, then the look-up entries, and last
 * the owning map entry, which frees the record.
 */
#include "engine/physics/world/BodyRecords.h"

#include <box2d/box2d.h>

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/FreeFallBody.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/world/ContactEvents.h"

namespace engine::physics {

namespace {

// A live FreeFallBody on the object itself counts as much as one on an ancestor, so a falling
// parent takes the bodies and colliders of its whole subtree out of the world.
bool underFreeFall(const SceneObject& o) {
  bool falling = false;
  for (const SceneObject* p = &o; p && !falling; p = p->parent())
    p->forEachComponent<FreeFallBody>([&](FreeFallBody& f) { falling = falling || f.isLive(); });
  return falling;
}

// Enabled on an active object that is neither destroyed nor falling freely.
bool wantsWorld(const Component& c) {
  const SceneObject& o = c.object();
  return c.isLive() && !c.removed() && !o.isDestroyed() && o.activeInHierarchy() && !underFreeFall(o);
}

template <class F>
void visitSubtree(SceneObject& root, const F& fn) {
  fn(root);
  // No handler runs in a visit, so the children list stays as it is: no copy.
  const std::vector<SceneObject*>& kids = root.children();
  for (size_t i = 0; i < kids.size(); ++i) visitSubtree(*kids[i], fn);
}

bool alive(HandleId id) { return detail::resolveHandle(id) != nullptr; }

template <class Rec>
void eraseFromList(std::vector<Rec*>& list, uint64_t serial) {
  // The binary search needs the list in rising serial order and reads through its pointers, so
  // call this before the owning map entry is erased.
  auto it = std::lower_bound(list.begin(), list.end(), serial, [](Rec* r, uint64_t s) { return r->serial < s; });
  if (it != list.end() && (*it)->serial == serial) list.erase(it);
}

}  // namespace

// Climbs from the collider's own object. A Rigidbody2D without a record is passed over, so a
// disabled body leaves its colliders to the next body up. With null, the fixtures belong on
// staticBody.
BodyRec* BodyRecords::ownerFor(const Collider2D& c) const {
  for (const SceneObject* o = &c.object(); o; o = o->parent())
    if (BodyRec* rec = bodyOnObject(*o)) return rec;
  return nullptr;
}

BodyRec* BodyRecords::bodyOnObject(const SceneObject& o) const {
  for (size_t i = 0; i < o.componentSlots(); ++i) {
    Component* c = o.componentInSlot(i);
    if (c->removed()) continue;
    if (auto* rb = componentCast<Rigidbody2D>(c))
      if (auto it = bodyOf.find(rb); it != bodyOf.end()) return it->second;
  }
  return nullptr;
}

Handle<Collider2D> BodyRecords::colliderHandle(uint64_t serial) const {
  auto it = colliders.find(serial);
  return it != colliders.end() ? it->second->handle : Handle<Collider2D>();
}

// The owner tells which body holds the fixtures, so call this before owner changes, or
// DestroyFixture would be asked of the wrong body. The owner's mass turns dirty because applyMass
// sums over its fixtures.
void BodyRecords::destroyFixtures(ColliderRec& c) {
  b2Body* on = c.owner ? c.owner->body : c.staticBody;
  if (on)
    for (b2Fixture* f : c.fixtures) on->DestroyFixture(f);
  c.fixtures.clear();
  c.built = false;
  c.poseVersion = kStale;
  if (c.owner) c.owner->massDirty = true;
}

void BodyRecords::destroyStaticBody(ColliderRec& c) {
  if (!c.staticBody) return;
  // With an owner the fixtures sit on the owner's body and stay listed.
  if (!c.owner) c.fixtures.clear();  // they go with the body
  world_.DestroyBody(c.staticBody);
  c.staticBody = nullptr;
  c.built = false;
  c.poseVersion = kStale;
}

void BodyRecords::destroyJoint(JointRec& j) {
  if (j.joint) world_.DestroyJoint(j.joint);
  j.joint = nullptr;
  j.a = j.b = nullptr;
}

// Box2D calls this for joints that fall with a body, not for those passed to DestroyJoint. The
// serial in the user data finds the record; the pointer check leaves a record alone that holds a
// different joint.
void BodyRecords::SayGoodbye(b2Joint* joint) {
  auto it = joints.find(joint->GetUserData().pointer);
  if (it != joints.end() && it->second->joint == joint) {
    it->second->joint = nullptr;
    it->second->a = it->second->b = nullptr;
  }
}

void BodyRecords::addBody(Rigidbody2D& rb) {
  auto rec = std::make_unique<BodyRec>();
  // One counter serves bodies, colliders, joints and free falls. It only grows, so appending keeps
  // the lists sorted, and it starts at 1, so 0 can mean no collider.
  rec->serial = nextSerial_++;
  rec->comp = &rb;
  rec->handle = &rb;
  bodyOf[&rb] = rec.get();
  bodyList.push_back(rec.get());
  bodies[rec->serial] = std::move(rec);
  ++bodiesEpoch;
  ++layoutVersion;
}

// The body leaves the world: its colliders lose their shapes (the caller
// re-attaches them), its joints go first so none is destroyed twice. The
// component keeps the body's velocity for its return.
void BodyRecords::removeBody(BodyRec& rec) {
  for (ColliderRec* c : colliderList)
    if (c->owner == &rec) {
      destroyFixtures(*c);
      c->owner = nullptr;
    }
  if (b2Body* body = rec.body) {
    for (auto& [_, j] : joints)
      if (j->a == body || j->b == body) destroyJoint(*j);
    rec.body = nullptr;
    // Read before DestroyBody frees the body. The component is reached through the handle, which
    // gives null once it is gone; comp serves below only as a map key.
    if (Rigidbody2D* rb = rec.handle.get()) rb->keepVelocity(fromB2(body->GetLinearVelocity()), body->GetAngularVelocity() * kRad2Deg);
    world_.DestroyBody(body);
  }
  ++bodiesEpoch;
  ++layoutVersion;
  bodyOf.erase(rec.comp);
  eraseFromList(bodyList, rec.serial);
  // Frees rec, so it comes last.
  bodies.erase(rec.serial);
}

// The collider leaves the world; the contact events hear of it first (the
// other side of each trigger contact it had announced gets an exit).
void BodyRecords::removeCollider(ColliderRec& rec) {
  events_.colliderLeft(rec.serial);
  destroyFixtures(rec);
  destroyStaticBody(rec);
  colliderOf.erase(rec.comp);
  eraseFromList(colliderList, rec.serial);
  colliders.erase(rec.serial);
}

void BodyRecords::removeJoint(JointRec& j) {
  destroyJoint(j);
  jointOf.erase(j.comp);
  joints.erase(j.serial);
}

void BodyRecords::syncBody(Rigidbody2D& rb) {
  auto it = bodyOf.find(&rb);
  const bool want = wantsWorld(rb);
  if (want && it == bodyOf.end()) addBody(rb);
  if (!want && it != bodyOf.end()) removeBody(*it->second);
}

void BodyRecords::syncCollider(Collider2D& c) {
  auto it = colliderOf.find(&c);
  if (!wantsWorld(c)) {
    if (it != colliderOf.end()) removeCollider(*it->second);
    return;
  }
  BodyRec* owner = ownerFor(c);
  if (it == colliderOf.end()) {
    auto rec = std::make_unique<ColliderRec>();
    rec->serial = nextSerial_++;
    rec->comp = &c;
    rec->handle = &c;
    rec->owner = owner;
    // Room for its outline, so that projecting it later allocates nothing.
    c.outlineInto(rec->localOutline);
    // With Box2D's usual limit of 8 vertices, an outline of 5 points gets room for 8 and one of 20
    // gets room for 20.
    const size_t room = std::max<size_t>(rec->localOutline.size(), b2_maxPolygonVertices);
    rec->localOutline.reserve(room);
    rec->shape.points.reserve(room);
    rec->shape.segments.reserve(room);
    rec->fixtures.reserve(c.closedOutline() ? 1 : room);
    rec->localOffset = c.offset;
    colliderOf[&c] = rec.get();
    colliderList.push_back(rec.get());
    colliders[rec->serial] = std::move(rec);
    return;
  }
  ColliderRec& rec = *it->second;
  rec.poseVersion = kStale;
  if (rec.owner != owner) {
    destroyFixtures(rec);
    destroyStaticBody(rec);
    rec.owner = owner;
  }
}

void BodyRecords::syncJoint(HingeJoint2D& h) {
  auto it = jointOf.find(&h);
  // Unlike wantsWorld, this tests neither the active hierarchy nor free fall: the record can
  // outlast its body, and pushJoint drops the Box2D joint when it finds none.
  const bool want = h.isLive() && !h.removed() && !h.object().isDestroyed();
  if (want && it == jointOf.end()) {
    auto rec = std::make_unique<JointRec>();
    rec->serial = nextSerial_++;
    rec->comp = &h;
    rec->handle = &h;
    jointOf[&h] = rec.get();
    joints[rec->serial] = std::move(rec);
  } else if (!want && it != jointOf.end()) {
    removeJoint(*it->second);
  }
}

void BodyRecords::syncFreeFall(FreeFallBody& f) {
  auto it = freeFallOf.find(&f);
  const bool want = f.isLive() && !f.removed() && !f.object().isDestroyed();
  if (want && it == freeFallOf.end()) {
    // The serial keeps the order of joining, which FreeFallStep uses among objects of equal depth.
    const uint64_t s = nextSerial_++;
    freeFallOf[&f] = s;
    freeFalls[s] = &f;
  } else if (!want && it != freeFallOf.end()) {
    freeFalls.erase(it->second);
    freeFallOf.erase(it);
  }
}

void BodyRecords::resync(SceneObject& root) {
  ++layoutVersion;
  visitSubtree(root, [&](SceneObject& o) { o.forEachComponent<FreeFallBody>([&](FreeFallBody& f) { syncFreeFall(f); }); });
  visitSubtree(root, [&](SceneObject& o) {
    o.forEachComponent<Rigidbody2D>([&](Rigidbody2D& rb) {
      syncBody(rb);
      if (auto it = bodyOf.find(&rb); it != bodyOf.end()) {
        it->second->poseVersion = kStale;
        it->second->frameMoved = true;
      }
    });
  });
  visitSubtree(root, [&](SceneObject& o) {
    o.forEachComponent<Collider2D>([&](Collider2D& c) { syncCollider(c); });
    o.forEachComponent<HingeJoint2D>([&](HingeJoint2D& h) { syncJoint(h); });
  });
}

void BodyRecords::pruneDead() {
  // retiredAtLastPrune_ starts at the largest value, so the first call does look; later ones stop
  // here while the count stands still.
  const uint64_t retired = detail::retiredHandleCount();
  if (retired == retiredAtLastPrune_) return;
  retiredAtLastPrune_ = retired;
  // The dead are gathered before any is removed, because removal erases from the containers being
  // walked.
  deadBodies_.clear();
  for (BodyRec* r : bodyList)
    if (!alive(r->handle.id())) deadBodies_.push_back(r);
  for (BodyRec* r : deadBodies_) {
    for (ColliderRec* c : colliderList)
      if (c->owner == r) c->owner = nullptr;
    removeBody(*r);
  }
  deadColliders_.clear();
  for (ColliderRec* r : colliderList)
    if (!alive(r->handle.id())) deadColliders_.push_back(r);
  for (ColliderRec* r : deadColliders_) removeCollider(*r);
  deadJoints_.clear();
  for (auto& [_, r] : joints)
    if (!alive(r->handle.id())) deadJoints_.push_back(r.get());
  for (JointRec* r : deadJoints_) removeJoint(*r);
}

}  // namespace engine::physics
