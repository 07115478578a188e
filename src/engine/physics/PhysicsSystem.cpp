#include "engine/physics/PhysicsSystem.h"

#include <box2d/b2_time_of_impact.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/FreeFallBody.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {

namespace {

// Projected outlines thinner or shorter than this never reach Box2D: its
// polygon code asserts on degenerate shapes.
constexpr float kMinExtent = b2_linearSlop;
// A projected vertex that moved less than this (relative) keeps its shape, so
// float noise from writing poses back never restarts contacts.
constexpr float kShapeTolerance = 1e-5f;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// A moderate friction for every surface: bodies slide a little before they rest.
constexpr float kFriction = 0.4f;
// A dynamic body that moves less than this in a step cannot pass through another
// dynamic part unseen: it takes part in continuous collision against other
// dynamic bodies (as a Box2D bullet) only while it moves faster. Against static
// and kinematic parts Box2D's continuous collision always holds.
constexpr float kBulletStepDistance = 0.05f;
// Exit handlers may make more colliders leave; this bounds the follow-up rounds.
constexpr int kMaxExitRounds = 64;

b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }
Vec2 fromB2(b2Vec2 v) { return {v.x, v.y}; }

// A 3D rotation split as twist(about world z) * swing: the twist is the body's
// 2D angle, the swing (applied first) shapes the projection.
float twistAngle(const Quat& q) {
  const float n = std::sqrt(q.w * q.w + q.z * q.z);
  if (n < 1e-6f) return 0;  // a half turn about an axis in the xy plane: no defined twist
  return std::remainder(2.0f * std::atan2(q.z, q.w), 2.0f * kPi);
}

Quat twistQuat(float angle) { return glm::angleAxis(angle, Vec3(0, 0, 1)); }

struct Pose2D {
  Vec2 position{0, 0};
  float angle = 0;
};

Pose2D poseOf(const Transform& t) {
  const Vec3 p = t.position();
  return {{p.x, p.y}, twistAngle(t.rotation())};
}

// World xy of `local` (object's local xy plane) seen from a 2D frame.
Vec2 toFrame(const Pose2D& frame, Vec2 world) {
  const Vec2 d = world - frame.position;
  const float c = std::cos(frame.angle), s = std::sin(frame.angle);
  return {c * d.x + s * d.y, -s * d.x + c * d.y};
}

float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// The collider's outline projected onto the xy plane, in `frame`. A closed
// outline comes back counter-clockwise (mirrored ones re-wound), or empty when
// seen edge-on; an open one keeps only the segments long enough to exist.
struct ProjectedShape {
  bool closed = true;
  std::vector<b2Vec2> points;         // closed: polygon vertices
  std::vector<std::pair<b2Vec2, b2Vec2>> segments;  // open: edges
  bool empty() const { return closed ? points.empty() : segments.empty(); }
};

// Projects `outline` (the collider's, before its offset) into `out`, reusing
// its storage and `pts` as scratch space.
void project(const Collider2D& c, const std::vector<Vec2>& outline, const Pose2D& frame, std::vector<Vec2>& pts,
             ProjectedShape& out) {
  out.closed = c.closedOutline();
  out.points.clear();
  out.segments.clear();
  const Mat4 m = c.object().transform().worldMatrix();
  pts.clear();
  for (Vec2 p : outline) {
    const Vec4 w = m * Vec4(p + c.offset, 0, 1);
    pts.push_back(toFrame(frame, {w.x, w.y}));
  }
  if (out.closed) {
    if (pts.size() < 3 || pts.size() > b2_maxPolygonVertices) return;
    float area2 = 0, longest = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
      const Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
      area2 += cross(a, b);
      const float len = glm::length(b - a);
      if (len < kMinExtent) return;
      longest = std::max(longest, len);
    }
    // The thinnest width of the outline: edge-on turns collapse it.
    if (std::fabs(area2) * 0.5f / longest < kMinExtent) return;
    if (area2 < 0) std::reverse(pts.begin(), pts.end());
    for (Vec2 p : pts) out.points.push_back(toB2(p));
  } else {
    for (size_t i = 0; i + 1 < pts.size(); ++i)
      if (glm::length(pts[i + 1] - pts[i]) >= kMinExtent) out.segments.emplace_back(toB2(pts[i]), toB2(pts[i + 1]));
  }
}

bool near(b2Vec2 a, b2Vec2 b) {
  const float scale = std::max({1.0f, std::fabs(a.x), std::fabs(a.y)});
  return std::fabs(a.x - b.x) <= kShapeTolerance * scale && std::fabs(a.y - b.y) <= kShapeTolerance * scale;
}

bool sameShape(const ProjectedShape& a, const ProjectedShape& b) {
  if (a.closed != b.closed || a.points.size() != b.points.size() || a.segments.size() != b.segments.size())
    return false;
  for (size_t i = 0; i < a.points.size(); ++i)
    if (!near(a.points[i], b.points[i])) return false;
  for (size_t i = 0; i < a.segments.size(); ++i)
    if (!near(a.segments[i].first, b.segments[i].first) || !near(a.segments[i].second, b.segments[i].second))
      return false;
  return true;
}

int depthOf(const SceneObject& o) {
  int d = 0;
  for (const SceneObject* p = o.parent(); p; p = p->parent()) ++d;
  return d;
}

bool underFreeFall(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->parent())
    for (FreeFallBody* f : p->getComponents<FreeFallBody>())
      if (f->isLive()) return true;
  return false;
}

// Enabled on an active object that is neither destroyed nor falling freely.
bool wantsWorld(const Component& c) {
  const SceneObject& o = c.object();
  return c.isLive() && !c.removed() && !o.isDestroyed() && o.activeInHierarchy() && !underFreeFall(o);
}

template <class F>
void visitSubtree(SceneObject& root, const F& fn) {
  fn(root);
  // Handlers never run here, but copy anyway: the children list is the object's.
  std::vector<SceneObject*> kids = root.children();
  for (SceneObject* k : kids) visitSubtree(*k, fn);
}

enum class EventKind { TriggerEnter, TriggerExit, CollisionEnter };

}  // namespace

// --- the world and its bookkeeping ---------------------------------------------------------

struct PhysicsSystem::World : public b2ContactListener, public b2DestructionListener {
  // A version no transform has: the next look at the pose compares it in full.
  static constexpr uint64_t kStale = ~uint64_t{0};

  struct BodyRec {
    uint64_t serial = 0;
    Rigidbody2D* comp = nullptr;
    Handle<Rigidbody2D> handle;
    b2Body* body = nullptr;
    Vec3 cachePos{0};
    Quat cacheRot{1, 0, 0, 0};
    b2Vec2 cacheB2Pos{0, 0};
    float cacheB2Angle = 0;
    // The object's world version when its pose was last taken or written:
    // while it holds, the pose has not been touched since.
    uint64_t poseVersion = kStale;
    // Moved (or scaled) by something other than its own simulation since the
    // last step: its colliders' outlines are projected again.
    bool frameMoved = true;
    // The pose at the start of the step, and whether the step moved it.
    b2Transform startXf;
    float startAngle = 0;
    bool movedInStep = false;
    bool appliedKinematic = false;
    float appliedGravityScale = 1;
    bool appliedFixedRotation = false;
    float appliedMass = 1;
    bool massDirty = true;
  };
  struct ColliderRec {
    uint64_t serial = 0;
    Collider2D* comp = nullptr;
    Handle<Collider2D> handle;
    BodyRec* owner = nullptr;  // null: static, on its own static body
    b2Body* staticBody = nullptr;
    Vec3 cachePos{0};
    Quat cacheRot{1, 0, 0, 0};
    // Static: the object's world version at the last projection; on a body:
    // the collider's world version less the body object's, which only the
    // objects between them change.
    uint64_t poseVersion = kStale;
    std::vector<Vec2> localOutline;  // as last projected, before the offset
    Vec2 localOffset{0, 0};
    std::vector<b2Fixture*> fixtures;
    ProjectedShape shape;
    bool built = false;
    bool sensor = false;
  };
  struct JointRec {
    uint64_t serial = 0;
    HingeJoint2D* comp = nullptr;
    Handle<HingeJoint2D> handle;
    b2RevoluteJoint* joint = nullptr;
    b2Body* a = nullptr;
    b2Body* b = nullptr;
    bool warned = false;
    // The bodies' epoch and connected body it was last worked out for.
    uint64_t epoch = 0;
    HandleId connected;
  };
  struct PairKey {
    uint64_t a = 0, b = 0;  // collider serials, a < b
    bool trigger = false;
    auto operator<=>(const PairKey&) const = default;
  };
  struct Pair {
    Handle<Collider2D> a, b;
    bool announced = false;  // its enter was delivered
  };
  struct Touch {
    PairKey key;
    Pair pair;
  };
  struct Event {
    EventKind kind;
    PairKey key;
    Handle<Collider2D> a, b;
  };

  b2World world{toB2(kDefaultGravity)};
  b2Body* ground = nullptr;
  uint64_t nextSerial = 1;
  bool fullySynced = false;
  uint64_t retiredAtLastPrune = ~uint64_t{0};
  // Changes whenever a body joins or leaves: joints are worked out again.
  uint64_t bodiesEpoch = 1;

  // Records by serial (ownership and look-up) and in serial order (iteration).
  std::map<uint64_t, std::unique_ptr<BodyRec>> bodies;
  std::vector<BodyRec*> bodyList;
  std::unordered_map<const Rigidbody2D*, BodyRec*> bodyOf;
  std::map<uint64_t, std::unique_ptr<ColliderRec>> colliders;
  std::vector<ColliderRec*> colliderList;
  std::unordered_map<const Collider2D*, ColliderRec*> colliderOf;
  std::map<uint64_t, std::unique_ptr<JointRec>> joints;
  std::unordered_map<const HingeJoint2D*, JointRec*> jointOf;
  std::map<uint64_t, Handle<FreeFallBody>> freeFalls;
  std::unordered_map<const FreeFallBody*, uint64_t> freeFallOf;

  std::vector<Touch> touching;      // sorted by key
  std::vector<PairKey> began;       // recorded by the listener during a step
  std::vector<Event> pendingExits;  // from colliders that left the world

  // Working storage of a step, kept so that a steady step allocates nothing.
  std::vector<BodyRec*> writeOrder;  // parents before children
  bool writeOrderDirty = true;
  std::vector<b2Body*> moved;
  std::vector<Vec2> pointScratch;
  ProjectedShape shapeScratch;
  std::vector<BodyRec*> deadBodies;
  std::vector<ColliderRec*> deadColliders;
  std::vector<JointRec*> deadJoints;
  std::vector<FreeFallBody*> fallOrder;
  std::vector<std::pair<int, uint64_t>> fallKeys;
  std::vector<PairKey> now, begun, sweptNow, sweptBegun, entering;
  std::vector<Event> events, exits, exitBatch;
  std::vector<Touch> nextTouching;
  std::vector<Handle<Component>> targets;

  World() {
    // Room for a busy step from the start: lists only grow past it.
    for (auto* keys : {&began, &now, &begun, &sweptNow, &sweptBegun, &entering}) keys->reserve(256);
    for (auto* list : {&events, &exits, &exitBatch, &pendingExits}) list->reserve(64);
    targets.reserve(64);
    touching.reserve(256);
    nextTouching.reserve(256);
    // Projection scratch with room for a long edge chain.
    pointScratch.reserve(64);
    shapeScratch.points.reserve(b2_maxPolygonVertices);
    shapeScratch.segments.reserve(64);
    world.SetContactListener(this);
    world.SetDestructionListener(this);
    b2BodyDef def;
    ground = world.CreateBody(&def);
  }
  ~World() override {
    // The world frees every body; components must not keep pointers into it.
    for (auto& [_, rec] : bodies)
      if (Rigidbody2D* rb = rec->handle.get()) rb->body_ = nullptr;
    world.SetContactListener(nullptr);
    world.SetDestructionListener(nullptr);
  }

  // Box2D callbacks only record; nothing is created or destroyed inside them.
  void BeginContact(b2Contact* contact) override {
    const uint64_t sa = contact->GetFixtureA()->GetUserData().pointer;
    const uint64_t sb = contact->GetFixtureB()->GetUserData().pointer;
    if (!sa || !sb || sa == sb) return;
    const bool trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    began.push_back({std::min(sa, sb), std::max(sa, sb), trigger});
  }
  void SayGoodbye(b2Joint* joint) override {
    auto it = joints.find(joint->GetUserData().pointer);
    if (it != joints.end() && it->second->joint == joint) {
      it->second->joint = nullptr;
      it->second->a = it->second->b = nullptr;
    }
  }
  void SayGoodbye(b2Fixture*) override {}

  static bool alive(HandleId id) { return detail::resolveHandle(id) != nullptr; }

  template <class Rec>
  static void eraseFromList(std::vector<Rec*>& list, uint64_t serial) {
    auto it = std::lower_bound(list.begin(), list.end(), serial, [](Rec* r, uint64_t s) { return r->serial < s; });
    if (it != list.end() && (*it)->serial == serial) list.erase(it);
  }

  static BodyRec* recOf(b2Body* body) { return reinterpret_cast<BodyRec*>(body->GetUserData().pointer); }

  // --- the sorted pair lists ---------------------------------------------------------

  static bool contains(const std::vector<PairKey>& keys, const PairKey& key) {
    return std::binary_search(keys.begin(), keys.end(), key);
  }
  static void sortUnique(std::vector<PairKey>& keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  }
  Touch* findTouching(const PairKey& key) {
    auto it = std::lower_bound(touching.begin(), touching.end(), key,
                               [](const Touch& t, const PairKey& k) { return t.key < k; });
    return it != touching.end() && it->key == key ? &*it : nullptr;
  }

  // --- attachment ------------------------------------------------------------------

  BodyRec* ownerFor(const Collider2D& c) const {
    for (const SceneObject* o = &c.object(); o; o = o->parent())
      if (BodyRec* rec = bodyOnObject(*o)) return rec;
    return nullptr;
  }

  // The first body in the world on the object (no list is made).
  BodyRec* bodyOnObject(const SceneObject& o) const {
    for (size_t i = 0; i < o.componentSlots(); ++i) {
      Component* c = o.componentInSlot(i);
      if (c->removed()) continue;
      if (auto* rb = componentCast<Rigidbody2D>(c))
        if (auto it = bodyOf.find(rb); it != bodyOf.end()) return it->second;
    }
    return nullptr;
  }

  void destroyFixtures(ColliderRec& c) {
    b2Body* on = c.owner ? c.owner->body : c.staticBody;
    if (on)
      for (b2Fixture* f : c.fixtures) on->DestroyFixture(f);
    c.fixtures.clear();
    c.built = false;
    c.poseVersion = kStale;
    if (c.owner) c.owner->massDirty = true;
  }

  void destroyStaticBody(ColliderRec& c) {
    if (!c.staticBody) return;
    if (!c.owner) c.fixtures.clear();  // they go with the body
    world.DestroyBody(c.staticBody);
    c.staticBody = nullptr;
    c.built = false;
    c.poseVersion = kStale;
  }

  void destroyJoint(JointRec& j) {
    if (j.joint) world.DestroyJoint(j.joint);
    j.joint = nullptr;
    j.a = j.b = nullptr;
  }

  void addBody(Rigidbody2D& rb) {
    auto rec = std::make_unique<BodyRec>();
    rec->serial = nextSerial++;
    rec->comp = &rb;
    rec->handle = &rb;
    bodyOf[&rb] = rec.get();
    bodyList.push_back(rec.get());
    bodies[rec->serial] = std::move(rec);
    ++bodiesEpoch;
    writeOrderDirty = true;
  }

  // The body leaves the world: its colliders lose their shapes (the caller
  // re-attaches them), its joints go first so none is destroyed twice.
  void removeBody(BodyRec& rec) {
    for (ColliderRec* c : colliderList)
      if (c->owner == &rec) {
        destroyFixtures(*c);
        c->owner = nullptr;
      }
    if (rec.body) {
      for (auto& [_, j] : joints)
        if (j->a == rec.body || j->b == rec.body) destroyJoint(*j);
      if (Rigidbody2D* rb = rec.handle.get()) {
        rb->velocity_ = fromB2(rec.body->GetLinearVelocity());
        rb->angularVelocity_ = rec.body->GetAngularVelocity() * kRad2Deg;
        rb->body_ = nullptr;
      }
      world.DestroyBody(rec.body);
      rec.body = nullptr;
    }
    ++bodiesEpoch;
    writeOrderDirty = true;
    bodyOf.erase(rec.comp);
    eraseFromList(bodyList, rec.serial);
    bodies.erase(rec.serial);
  }

  // The collider leaves the world; an exit is queued for each trigger contact
  // it had announced, so the other side hears of it.
  void removeCollider(ColliderRec& rec) {
    auto gone = std::remove_if(touching.begin(), touching.end(), [&](const Touch& t) {
      if (t.key.a != rec.serial && t.key.b != rec.serial) return false;
      if (t.pair.announced && t.key.trigger) pendingExits.push_back({EventKind::TriggerExit, t.key, t.pair.a, t.pair.b});
      return true;
    });
    touching.erase(gone, touching.end());
    destroyFixtures(rec);
    destroyStaticBody(rec);
    colliderOf.erase(rec.comp);
    eraseFromList(colliderList, rec.serial);
    colliders.erase(rec.serial);
  }

  void removeJoint(JointRec& j) {
    destroyJoint(j);
    jointOf.erase(j.comp);
    joints.erase(j.serial);
  }

  void syncBody(Rigidbody2D& rb) {
    auto it = bodyOf.find(&rb);
    const bool want = wantsWorld(rb);
    if (want && it == bodyOf.end()) addBody(rb);
    if (!want && it != bodyOf.end()) removeBody(*it->second);
  }

  void syncCollider(Collider2D& c) {
    auto it = colliderOf.find(&c);
    if (!wantsWorld(c)) {
      if (it != colliderOf.end()) removeCollider(*it->second);
      return;
    }
    BodyRec* owner = ownerFor(c);
    if (it == colliderOf.end()) {
      auto rec = std::make_unique<ColliderRec>();
      rec->serial = nextSerial++;
      rec->comp = &c;
      rec->handle = &c;
      rec->owner = owner;
      // Room for its outline, so that projecting it later allocates nothing.
      c.outlineInto(rec->localOutline);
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

  void syncJoint(HingeJoint2D& h) {
    auto it = jointOf.find(&h);
    const bool want = h.isLive() && !h.removed() && !h.object().isDestroyed();
    if (want && it == jointOf.end()) {
      auto rec = std::make_unique<JointRec>();
      rec->serial = nextSerial++;
      rec->comp = &h;
      rec->handle = &h;
      jointOf[&h] = rec.get();
      joints[rec->serial] = std::move(rec);
    } else if (!want && it != jointOf.end()) {
      removeJoint(*it->second);
    }
  }

  void syncFreeFall(FreeFallBody& f) {
    auto it = freeFallOf.find(&f);
    const bool want = f.isLive() && !f.removed() && !f.object().isDestroyed();
    if (want && it == freeFallOf.end()) {
      const uint64_t s = nextSerial++;
      freeFallOf[&f] = s;
      freeFalls[s] = &f;
    } else if (!want && it != freeFallOf.end()) {
      freeFalls.erase(it->second);
      freeFallOf.erase(it);
    }
  }

  // Brings everything in the subtree in line with its components and the
  // hierarchy: bodies first, so that colliders find their nearest one. Poses
  // in the subtree are looked at afresh (a move in the hierarchy can keep the
  // sum of versions).
  void resync(SceneObject& root) {
    writeOrderDirty = true;
    visitSubtree(root, [&](SceneObject& o) {
      for (FreeFallBody* f : o.getComponents<FreeFallBody>()) syncFreeFall(*f);
    });
    visitSubtree(root, [&](SceneObject& o) {
      for (Rigidbody2D* rb : o.getComponents<Rigidbody2D>()) {
        syncBody(*rb);
        if (auto it = bodyOf.find(rb); it != bodyOf.end()) {
          it->second->poseVersion = kStale;
          it->second->frameMoved = true;
        }
      }
    });
    visitSubtree(root, [&](SceneObject& o) {
      for (Collider2D* c : o.getComponents<Collider2D>()) syncCollider(*c);
      for (HingeJoint2D* h : o.getComponents<HingeJoint2D>()) syncJoint(*h);
    });
  }

  // --- before a step --------------------------------------------------------------------

  // Wakes every body whose shapes overlap `body`'s: a static or kinematic part
  // moved onto a sleeping body would otherwise never be noticed.
  void wakeOverlapping(b2Body* body) {
    struct Waker : b2QueryCallback {
      b2Body* self;
      bool ReportFixture(b2Fixture* f) override {
        if (f->GetBody() != self) f->GetBody()->SetAwake(true);
        return true;
      }
    } waker;
    waker.self = body;
    body->SetAwake(true);
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
      for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
        b2AABB box;
        f->GetShape()->ComputeAABB(&box, body->GetTransform(), i);
        world.QueryAABB(&waker, box);
      }
  }

  void cachePose(BodyRec& rec, const Transform& t) {
    rec.cachePos = t.position();
    rec.cacheRot = t.rotation();
    rec.cacheB2Pos = rec.body->GetPosition();
    rec.cacheB2Angle = rec.body->GetAngle();
    rec.poseVersion = t.worldVersion();
  }

  void prepareBody(BodyRec& rec) {
    Rigidbody2D& rb = *rec.comp;
    const Transform& t = rb.object().transform();
    if (!rec.body) {
      const Pose2D pose = poseOf(t);
      b2BodyDef def;
      def.type = rb.kinematic_ ? b2_kinematicBody : b2_dynamicBody;
      def.position = toB2(pose.position);
      def.angle = pose.angle;
      def.linearVelocity = toB2(rb.velocity_);
      def.angularVelocity = rb.angularVelocity_ * kDeg2Rad;
      def.gravityScale = rb.gravityScale;
      def.fixedRotation = rb.fixedRotation;
      def.bullet = false;  // set before each step from its speed
      def.userData.pointer = reinterpret_cast<uintptr_t>(&rec);
      rec.body = world.CreateBody(&def);
      rb.body_ = rec.body;
      rec.appliedKinematic = rb.kinematic_;
      rec.appliedGravityScale = rb.gravityScale;
      rec.appliedFixedRotation = rb.fixedRotation;
      rec.massDirty = true;
      rec.frameMoved = true;
      writeOrderDirty = true;
      cachePose(rec, t);
      moved.push_back(rec.body);
    } else if (t.worldVersion() != rec.poseVersion) {
      // Touched by code, an animation or an ancestor (a scale counts too).
      rec.frameMoved = true;
      if (t.position() != rec.cachePos || t.rotation() != rec.cacheRot) {
        // Moved: the body follows, velocity kept.
        const Pose2D pose = poseOf(t);
        rec.body->SetTransform(toB2(pose.position), pose.angle);
        rec.body->SetAwake(true);
        moved.push_back(rec.body);
      }
      cachePose(rec, t);
    }
    if (rb.kinematic_ != rec.appliedKinematic) {
      rec.body->SetType(rb.kinematic_ ? b2_kinematicBody : b2_dynamicBody);
      if (rb.kinematic_) rec.body->SetBullet(false);
      rec.appliedKinematic = rb.kinematic_;
      rec.massDirty = true;
    }
    if (rb.gravityScale != rec.appliedGravityScale) {
      rec.body->SetGravityScale(rb.gravityScale);
      rec.body->SetAwake(true);
      rec.appliedGravityScale = rb.gravityScale;
    }
    if (rb.fixedRotation != rec.appliedFixedRotation) {
      rec.body->SetFixedRotation(rb.fixedRotation);
      rec.appliedFixedRotation = rb.fixedRotation;
      rec.massDirty = true;
    }
    if (rb.mass != rec.appliedMass) rec.massDirty = true;
  }

  void buildFixtures(ColliderRec& rec, b2Body* on, const ProjectedShape& shape) {
    const bool sameCount = rec.built && rec.shape.closed == shape.closed &&
                           (shape.closed ? (rec.fixtures.size() == 1 && !shape.points.empty())
                                         : rec.fixtures.size() == shape.segments.size());
    if (sameCount && !rec.fixtures.empty()) {
      // Reshape in place so that contacts in progress carry on.
      if (shape.closed) {
        static_cast<b2PolygonShape*>(rec.fixtures[0]->GetShape())
            ->Set(shape.points.data(), static_cast<int>(shape.points.size()));
      } else {
        for (size_t i = 0; i < shape.segments.size(); ++i)
          static_cast<b2EdgeShape*>(rec.fixtures[i]->GetShape())
              ->SetTwoSided(shape.segments[i].first, shape.segments[i].second);
      }
      if (rec.sensor != rec.comp->isTrigger())
        for (b2Fixture* f : rec.fixtures) f->SetSensor(rec.comp->isTrigger());
      on->SetTransform(on->GetPosition(), on->GetAngle());  // refreshes the broad phase
    } else {
      for (b2Fixture* f : rec.fixtures) on->DestroyFixture(f);
      rec.fixtures.clear();
      b2FixtureDef def;
      def.density = 0;  // mass comes from Rigidbody2D::mass
      def.friction = kFriction;
      def.isSensor = rec.comp->isTrigger();
      def.userData.pointer = rec.serial;
      if (shape.closed) {
        if (!shape.points.empty()) {
          b2PolygonShape poly;
          poly.Set(shape.points.data(), static_cast<int>(shape.points.size()));
          def.shape = &poly;
          rec.fixtures.push_back(on->CreateFixture(&def));
        }
      } else {
        for (auto& [a, b] : shape.segments) {
          b2EdgeShape edge;
          edge.SetTwoSided(a, b);
          def.shape = &edge;
          rec.fixtures.push_back(on->CreateFixture(&def));
        }
      }
    }
    rec.shape = shape;
    rec.built = true;
    rec.sensor = rec.comp->isTrigger();
    if (rec.owner) rec.owner->massDirty = true;
  }

  // Projects the collider again only when its pose (relative to its body, or
  // in the world when static), its body's pose set by code, its outline or
  // its offset changed since the last projection.
  void prepareCollider(ColliderRec& rec) {
    Collider2D& c = *rec.comp;
    const Transform& ct = c.object().transform();
    b2Body* on = nullptr;
    bool poseChanged = !rec.built;
    const SceneObject* frameObject = nullptr;
    if (rec.owner) {
      if (!rec.owner->body) return;
      on = rec.owner->body;
      frameObject = &rec.owner->comp->object();
      const uint64_t relative = ct.worldVersion() - frameObject->transform().worldVersion();
      if (relative != rec.poseVersion || rec.owner->frameMoved) poseChanged = true;
      rec.poseVersion = relative;
    } else {
      frameObject = &c.object();
      const uint64_t version = ct.worldVersion();
      if (!rec.staticBody) {
        const Pose2D frame = poseOf(ct);
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position = toB2(frame.position);
        def.angle = frame.angle;
        rec.staticBody = world.CreateBody(&def);
        rec.cachePos = ct.position();
        rec.cacheRot = ct.rotation();
        poseChanged = true;
      } else if (version != rec.poseVersion) {
        poseChanged = true;
        if (ct.position() != rec.cachePos || ct.rotation() != rec.cacheRot) {
          const Pose2D frame = poseOf(ct);
          rec.staticBody->SetTransform(toB2(frame.position), frame.angle);
          rec.cachePos = ct.position();
          rec.cacheRot = ct.rotation();
          moved.push_back(rec.staticBody);
        }
      }
      rec.poseVersion = version;
      on = rec.staticBody;
    }
    const bool outlineChanged = c.offset != rec.localOffset || !c.outlineEquals(rec.localOutline);
    if (poseChanged || outlineChanged) {
      c.outlineInto(rec.localOutline);
      rec.localOffset = c.offset;
      project(c, rec.localOutline, poseOf(frameObject->transform()), pointScratch, shapeScratch);
      if (!rec.built || !sameShape(shapeScratch, rec.shape)) {
        buildFixtures(rec, on, shapeScratch);
        moved.push_back(on);
        return;
      }
    }
    if (rec.sensor != c.isTrigger()) {
      for (b2Fixture* f : rec.fixtures) f->SetSensor(c.isTrigger());
      rec.sensor = c.isTrigger();
      moved.push_back(on);
    }
  }

  // Mass is the body's own number; the shapes give the centre and the
  // rotational inertia, scaled to that mass. Solid polygons count first, then
  // trigger polygons, then edges as thin rods.
  void applyMass(BodyRec& rec) {
    rec.massDirty = false;
    rec.appliedMass = rec.comp->mass;
    if (rec.body->GetType() != b2_dynamicBody) return;
    const float mass = rec.comp->mass > 0 ? rec.comp->mass : 1.0f;
    auto gather = [&](bool sensors, bool edges, float& m, b2Vec2& moment, float& inertia) {
      m = 0;
      moment.SetZero();
      inertia = 0;
      for (b2Fixture* f = rec.body->GetFixtureList(); f; f = f->GetNext()) {
        if (f->IsSensor() != sensors) continue;
        if (!edges && f->GetType() == b2Shape::e_polygon) {
          b2MassData md;
          f->GetShape()->ComputeMass(&md, 1.0f);
          m += md.mass;
          moment += md.mass * md.center;
          inertia += md.I;
        } else if (edges && f->GetType() == b2Shape::e_edge) {
          auto* e = static_cast<b2EdgeShape*>(f->GetShape());
          const float len = (e->m_vertex2 - e->m_vertex1).Length();
          const b2Vec2 mid = 0.5f * (e->m_vertex1 + e->m_vertex2);
          m += len;
          moment += len * mid;
          inertia += len * len * len / 12.0f + len * b2Dot(mid, mid);
        }
      }
    };
    float m = 0, inertia = 0;
    b2Vec2 moment;
    const std::pair<bool, bool> passes[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (auto [sensors, edges] : passes) {
      gather(sensors, edges, m, moment, inertia);
      if (m > 0) break;
    }
    b2MassData md;
    md.mass = mass;
    md.center.SetZero();
    md.I = 0;
    if (m > 0) {
      const b2Vec2 centre = (1.0f / m) * moment;
      const float aboutCentre = inertia - m * b2Dot(centre, centre);
      md.center = centre;
      md.I = aboutCentre * (mass / m) + mass * b2Dot(centre, centre);
    }
    rec.body->SetMassData(&md);
  }

  void prepareJoint(JointRec& j) {
    HingeJoint2D& h = *j.comp;
    // Nothing it depends on changed: no body joined or left, same connected body.
    if (j.epoch == bodiesEpoch && j.connected == h.connectedBody.id()) return;
    j.epoch = bodiesEpoch;
    j.connected = h.connectedBody.id();
    BodyRec* own = bodyOnObject(h.object());
    b2Body* a = own ? own->body : nullptr;
    b2Body* b = nullptr;
    Rigidbody2D* connected = nullptr;
    if (h.connectedBody.id()) {
      // A connected body that is set but gone (or out of the world) holds
      // nothing: the part is not pinned to the world instead.
      connected = h.connectedBody.get();
      auto it = connected ? bodyOf.find(connected) : bodyOf.end();
      b = it != bodyOf.end() ? it->second->body : nullptr;
    } else {
      b = ground;
    }
    if (!a || !b || a == b) {
      destroyJoint(j);
      if (!j.warned && (!own || a == b)) {
        j.warned = true;
        Log::warning("HingeJoint2D on '" + h.object().path() + "': " +
                     (!own ? "its object has no Rigidbody2D in the world" : "it connects its body to itself"));
      }
      return;
    }
    if (j.joint && j.a == a && j.b == b) return;
    destroyJoint(j);
    const Vec3 wa3 = h.object().transform().transformPoint(Vec3(h.anchor, 0));
    const b2Vec2 wa{wa3.x, wa3.y};
    b2RevoluteJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.localAnchorA = a->GetLocalPoint(wa);
    if (h.autoConfigureConnectedAnchor) {
      def.localAnchorB = b->GetLocalPoint(wa);
      if (connected) {
        const Transform& ct = connected->object().transform();
        const Vec3 local = ct.inverseTransformPoint(Vec3(wa.x, wa.y, ct.position().z));
        h.connectedAnchor = {local.x, local.y};
      } else {
        h.connectedAnchor = {wa.x, wa.y};
      }
    } else if (connected) {
      const Vec3 wb = connected->object().transform().transformPoint(Vec3(h.connectedAnchor, 0));
      def.localAnchorB = b->GetLocalPoint({wb.x, wb.y});
    } else {
      def.localAnchorB = toB2(h.connectedAnchor);
    }
    def.referenceAngle = b->GetAngle() - a->GetAngle();
    def.collideConnected = false;
    def.enableLimit = h.useLimits;
    def.lowerAngle = std::min(h.lowerAngle, h.upperAngle) * kDeg2Rad;
    def.upperAngle = std::max(h.lowerAngle, h.upperAngle) * kDeg2Rad;
    def.userData.pointer = j.serial;
    j.joint = static_cast<b2RevoluteJoint*>(world.CreateJoint(&def));
    j.a = a;
    j.b = b;
    a->SetAwake(true);
    b->SetAwake(true);
  }

  // Drops records whose component vanished without a word (it never should).
  // Looked for only after some handle was retired since the last look.
  void pruneDead() {
    const uint64_t retired = detail::retiredHandleCount();
    if (retired == retiredAtLastPrune) return;
    retiredAtLastPrune = retired;
    deadBodies.clear();
    for (BodyRec* r : bodyList)
      if (!alive(r->handle.id())) deadBodies.push_back(r);
    for (BodyRec* r : deadBodies) {
      for (ColliderRec* c : colliderList)
        if (c->owner == r) c->owner = nullptr;
      removeBody(*r);
    }
    deadColliders.clear();
    for (ColliderRec* r : colliderList)
      if (!alive(r->handle.id())) deadColliders.push_back(r);
    for (ColliderRec* r : deadColliders) removeCollider(*r);
    deadJoints.clear();
    for (auto& [_, r] : joints)
      if (!alive(r->handle.id())) deadJoints.push_back(r.get());
    for (JointRec* r : deadJoints) removeJoint(*r);
  }

  // Continuous collision between dynamic bodies for those fast enough to need it
  // this step: resting and slow parts (a ragdoll on the ground) skip Box2D's
  // time-of-impact pass against each other, which costs most of a busy step.
  void chooseBullets(float dt) {
    for (BodyRec* rec : bodyList) {
      b2Body* b = rec->body;
      if (!b || b->GetType() != b2_dynamicBody) continue;
      const float reach = kBulletStepDistance / dt;
      const bool fast = b->GetLinearVelocity().LengthSquared() > reach * reach;
      if (b->IsBullet() != fast) b->SetBullet(fast);
    }
  }

  void prepare(float dt) {
    pruneDead();
    moved.clear();
    for (BodyRec* rec : bodyList) prepareBody(*rec);
    for (ColliderRec* rec : colliderList) prepareCollider(*rec);
    for (BodyRec* rec : bodyList) {
      rec->frameMoved = false;
      if (rec->massDirty) applyMass(*rec);
    }
    for (auto& [_, rec] : joints) prepareJoint(*rec);
    for (b2Body* b : moved) wakeOverlapping(b);
    chooseBullets(dt);
    for (BodyRec* rec : bodyList) {
      Rigidbody2D& rb = *rec->comp;
      for (auto& f : rb.forces_) {
        if (f.atPoint)
          rec->body->ApplyForce(toB2(f.force), toB2(f.point), true);
        else
          rec->body->ApplyForceToCenter(toB2(f.force), true);
      }
      rb.forces_.clear();
    }
  }

  // --- after a step ---------------------------------------------------------------------

  void writeBack() {
    if (writeOrderDirty) {
      // Parents before children (by depth, then serial): a child's own
      // simulated pose is written last.
      writeOrderDirty = false;
      writeOrder.clear();
      fallKeys.clear();
      for (BodyRec* rec : bodyList)
        if (rec->body) writeOrder.push_back(rec);
      std::vector<int>& depths = depthScratch;
      depths.clear();
      for (BodyRec* rec : writeOrder) depths.push_back(depthOf(rec->comp->object()));
      // Sort indices by (depth, serial); bodyList is in serial order already.
      orderScratch.resize(writeOrder.size());
      for (size_t i = 0; i < orderScratch.size(); ++i) orderScratch[i] = i;
      std::sort(orderScratch.begin(), orderScratch.end(),
                [&](size_t x, size_t y) { return depths[x] != depths[y] ? depths[x] < depths[y] : x < y; });
      bodyScratch.clear();
      for (size_t i : orderScratch) bodyScratch.push_back(writeOrder[i]);
      writeOrder.swap(bodyScratch);
    }
    for (BodyRec* rec : writeOrder) {
      if (!rec->body) continue;
      Transform& t = rec->comp->object().transform();
      const b2Vec2 p = rec->body->GetPosition();
      const float angle = rec->body->GetAngle();
      const bool simulatedMove = p != rec->cacheB2Pos || angle != rec->cacheB2Angle;
      const bool touched = t.worldVersion() != rec->poseVersion;
      // Moved with an ancestor (a parent body written before it).
      const bool carried = touched && (t.position() != rec->cachePos || t.rotation() != rec->cacheRot);
      if (simulatedMove || carried) {
        const Quat q = t.rotation();
        const Quat swing = glm::inverse(twistQuat(twistAngle(q))) * q;
        t.setPosition({p.x, p.y, t.position().z});
        t.setRotation(twistQuat(angle) * swing);
      }
      if (simulatedMove || touched) cachePose(*rec, t);
    }
  }

  void fall(float dt, Vec3 gravity) {
    if (freeFalls.empty()) return;
    fallOrder.clear();
    fallKeys.clear();
    for (auto& [serial, h] : freeFalls)
      if (FreeFallBody* f = h.get(); f && f->isLive()) {
        fallKeys.emplace_back(depthOf(f->object()), fallOrder.size());
        fallOrder.push_back(f);
      }
    // Parents first; among equals in the order they joined.
    std::sort(fallKeys.begin(), fallKeys.end());
    for (auto [_, i] : fallKeys) {
      FreeFallBody* f = fallOrder[i];
      if (f->useGravity) f->velocity += gravity * dt;
      Transform& t = f->object().transform();
      t.setPosition(t.position() + f->velocity * dt);
    }
  }

  b2Sweep sweepOf(b2Body* body) const {
    b2Sweep s;
    s.localCenter = body->GetLocalCenter();
    const BodyRec* rec = recOf(body);
    const b2Transform xf0 = rec ? rec->startXf : body->GetTransform();
    s.c0 = b2Mul(xf0, s.localCenter);
    s.c = body->GetWorldCenter();
    s.a0 = rec ? rec->startAngle : body->GetAngle();
    s.a = body->GetAngle();
    s.alpha0 = 0;
    return s;
  }

  static bool jointed(b2Body* a, b2Body* b) {
    for (b2JointEdge* e = a->GetJointList(); e; e = e->next)
      if (e->other == b && !e->joint->GetCollideConnected()) return true;
    return false;
  }

  // A fixture's bounds over the whole step: where it began and where it ended.
  b2AABB sweptBox(b2Fixture* f) const {
    b2Body* body = f->GetBody();
    b2AABB box;
    f->GetShape()->ComputeAABB(&box, body->GetTransform(), 0);
    if (const BodyRec* rec = recOf(body); rec && rec->movedInStep) {
      b2AABB before;
      f->GetShape()->ComputeAABB(&before, rec->startXf, 0);
      box.Combine(before);
    }
    return box;
  }

  // One candidate pair of the swept-trigger pass, cheapest tests first.
  void sweepPair(b2Fixture* fa, uint64_t sa, b2Fixture* fb, uint64_t sb) {
    b2Body* ba = fa->GetBody();
    b2Body* bb = fb->GetBody();
    if (ba == bb) return;
    if (ba->GetType() != b2_dynamicBody && bb->GetType() != b2_dynamicBody) return;
    if (!b2TestOverlap(sweptBox(fa), sweptBox(fb))) return;
    const PairKey key{std::min(sa, sb), std::max(sa, sb), true};
    if (contains(now, key) || contains(begun, key) || findTouching(key)) return;
    if (jointed(ba, bb)) return;
    b2TOIInput in;
    in.proxyA.Set(fa->GetShape(), 0);
    in.proxyB.Set(fb->GetShape(), 0);
    in.sweepA = sweepOf(ba);
    in.sweepB = sweepOf(bb);
    in.tMax = 1;
    b2TOIOutput out;
    b2TimeOfImpact(&out, &in);
    if (out.state != b2TOIOutput::e_touching && out.state != b2TOIOutput::e_overlapped) return;
    // Overlapping at the end: Box2D makes the contact only in the next step,
    // so count it as touching now. Otherwise they met and parted within the step.
    if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, ba->GetTransform(), bb->GetTransform()))
      sweptNow.push_back(key);
    else
      sweptBegun.push_back(key);
  }

  // Box2D's continuous collision skips sensors, so a small trigger can cross a
  // thin part within one step. Every pair with a trigger in it that touched
  // neither before nor after the step, one of which the step moved, and whose
  // bounds over the step meet, is swept. The candidates are Box2D's own
  // contacts after the step: it keeps one for every pair whose broad-phase
  // bounds meet (bodies that may collide at all: one dynamic, not joined), and
  // it moved each fixture's bounds to cover where the step began and ended.
  void sweepTriggers() {
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
      if (c->IsTouching()) continue;  // among the pairs touching now already
      b2Fixture* fa = c->GetFixtureA();
      b2Fixture* fb = c->GetFixtureB();
      if (!fa->IsSensor() && !fb->IsSensor()) continue;
      const BodyRec* ra = recOf(fa->GetBody());
      const BodyRec* rb = recOf(fb->GetBody());
      if (!(ra && ra->movedInStep) && !(rb && rb->movedInStep)) continue;
      const uint64_t sa = fa->GetUserData().pointer;
      const uint64_t sb = fb->GetUserData().pointer;
      if (!sa || !sb || sa == sb) continue;
      sweepPair(fa, sa, fb, sb);
    }
  }

  Handle<Collider2D> colliderHandle(uint64_t serial) const {
    auto it = colliders.find(serial);
    return it != colliders.end() ? it->second->handle : Handle<Collider2D>();
  }

  // The step's events into `events`, in a fixed order: enters (and
  // collisions) by pair, then exits by pair. `touching` becomes the pairs
  // touching now.
  void collectEvents() {
    now.clear();
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
      if (!c->IsTouching()) continue;
      const uint64_t sa = c->GetFixtureA()->GetUserData().pointer;
      const uint64_t sb = c->GetFixtureB()->GetUserData().pointer;
      if (!sa || !sb || sa == sb) continue;
      now.push_back({std::min(sa, sb), std::max(sa, sb), c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor()});
    }
    sortUnique(now);
    begun.swap(began);
    began.clear();
    sortUnique(begun);
    sweptNow.clear();
    sweptBegun.clear();
    sweepTriggers();
    if (!sweptNow.empty()) {
      now.insert(now.end(), sweptNow.begin(), sweptNow.end());
      sortUnique(now);
    }
    begun.insert(begun.end(), sweptBegun.begin(), sweptBegun.end());
    sortUnique(begun);

    events.clear();
    exits.clear();
    auto eventFor = [&](EventKind kind, const PairKey& key) {
      return Event{kind, key, colliderHandle(key.a), colliderHandle(key.b)};
    };
    entering.clear();
    std::set_union(now.begin(), now.end(), begun.begin(), begun.end(), std::back_inserter(entering));
    for (const PairKey& key : entering) {
      if (findTouching(key)) continue;
      if (!colliders.count(key.a) || !colliders.count(key.b)) continue;
      events.push_back(eventFor(key.trigger ? EventKind::TriggerEnter : EventKind::CollisionEnter, key));
      // Met and parted within the step: the exit follows the enter.
      if (!contains(now, key) && key.trigger) exits.push_back(eventFor(EventKind::TriggerExit, key));
    }
    for (const Touch& t : touching)
      if (!contains(now, t.key) && t.key.trigger && t.pair.announced)
        exits.push_back({EventKind::TriggerExit, t.key, t.pair.a, t.pair.b});
    // Every pair appears once among the exits.
    std::sort(exits.begin(), exits.end(), [](const Event& x, const Event& y) { return x.key < y.key; });

    nextTouching.clear();
    for (const PairKey& key : now) {
      if (const Touch* t = findTouching(key)) {
        nextTouching.push_back(*t);
      } else if (colliders.count(key.a) && colliders.count(key.b)) {
        nextTouching.push_back({key, Pair{colliderHandle(key.a), colliderHandle(key.b), false}});
      }
    }
    touching.swap(nextTouching);
    events.insert(events.end(), exits.begin(), exits.end());
  }

  // --- delivery -----------------------------------------------------------------------

  // Calls the handler on every component of `self`'s object while `valid` holds.
  template <class Valid>
  void send(Collider2D& self, EventKind kind, const Handle<Collider2D>& other, const Valid& valid) {
    SceneObject& o = self.object();
    // The targets sit on a shared stack: a handler may cause another delivery.
    const size_t base = targets.size();
    for (size_t i = 0; i < o.componentSlots(); ++i)
      if (Component* c = o.componentInSlot(i); !c->removed()) targets.emplace_back(c);
    const size_t end = targets.size();
    for (size_t i = base; i < end; ++i) {
      if (!valid()) break;
      Component* c = targets[i].get();
      Collider2D* x = other.get();
      if (!c || c->removed() || !x) continue;
      switch (kind) {
        case EventKind::TriggerEnter: c->onTriggerEnter2D(*x); break;
        case EventKind::TriggerExit: c->onTriggerExit2D(*x); break;
        case EventKind::CollisionEnter: c->onCollisionEnter2D(*x); break;
      }
    }
    targets.resize(base);
  }

  // An enter is dropped once either collider has left the world (disabled,
  // deactivated, destroyed) since the step, even if it came back.
  void deliverEnter(const Event& ev) {
    auto stillThere = [this, &ev] {
      auto a = colliders.find(ev.key.a), b = colliders.find(ev.key.b);
      return a != colliders.end() && b != colliders.end() && a->second->handle == ev.a && b->second->handle == ev.b &&
             ev.a.get() && ev.b.get();
    };
    if (!stillThere()) return;
    if (Touch* t = findTouching(ev.key)) t->pair.announced = true;
    send(*ev.a.get(), ev.kind, ev.b, stillThere);
    if (!stillThere()) return;
    send(*ev.b.get(), ev.kind, ev.a, stillThere);
  }

  // An exit goes to each side still on an active object, as long as the other
  // collider still exists (a disabled or destroyed one is named all the same).
  void deliverExit(const Event& ev) {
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

  void deliver() {
    // By index: handlers never add to this step's list, but keep it safe.
    for (size_t i = 0; i < events.size(); ++i) {
      const Event ev = events[i];
      if (ev.kind == EventKind::TriggerExit)
        deliverExit(ev);
      else
        deliverEnter(ev);
    }
  }

  void deliverPendingExits() {
    for (int round = 0; round < kMaxExitRounds && !pendingExits.empty(); ++round) {
      exitBatch.clear();
      exitBatch.swap(pendingExits);
      std::stable_sort(exitBatch.begin(), exitBatch.end(), [](const Event& x, const Event& y) { return x.key < y.key; });
      for (size_t i = 0; i < exitBatch.size(); ++i) deliverExit(exitBatch[i]);
    }
    pendingExits.clear();
  }

  void step(float dt, Vec3 freeFallGravity, uint64_t& worldStepNanoseconds) {
    prepare(dt);
    for (BodyRec* rec : bodyList)
      if (rec->body) {
        rec->startXf = rec->body->GetTransform();
        rec->startAngle = rec->body->GetAngle();
      }
    began.clear();
    const auto t0 = std::chrono::steady_clock::now();
    world.Step(dt, kVelocityIterations, kPositionIterations);
    worldStepNanoseconds += static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
    for (BodyRec* rec : bodyList)
      rec->movedInStep = rec->body && (rec->startXf.p != rec->body->GetPosition() ||
                                       rec->startAngle != rec->body->GetAngle());
    writeBack();
    fall(dt, freeFallGravity);
    collectEvents();
    deliver();
    deliverPendingExits();
  }

  std::vector<int> depthScratch;
  std::vector<size_t> orderScratch;
  std::vector<BodyRec*> bodyScratch;
};

// --- the system ------------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem() : world_(std::make_unique<World>()) {}

PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem* PhysicsSystem::find(const Engine& engine) { return engine.system<PhysicsSystem>(); }

PhysicsSystem& PhysicsSystem::of(Engine& engine) {
  if (PhysicsSystem* s = find(engine)) return *s;
  return engine.addSystem(std::make_unique<PhysicsSystem>());
}

Vec2 PhysicsSystem::gravity() const { return fromB2(world_->world.GetGravity()); }

void PhysicsSystem::setGravity(Vec2 gravity) {
  world_->world.SetGravity(toB2(gravity));
  for (b2Body* b = world_->world.GetBodyList(); b; b = b->GetNext()) b->SetAwake(true);
}

void PhysicsSystem::setFixedStep(float seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) {
    Log::warning("physics: fixed step must be a positive number of seconds; keeping " + std::to_string(fixedStep_));
    return;
  }
  fixedStep_ = seconds;
}

bool PhysicsSystem::participates(const Component& c) const {
  if (auto* rb = componentCast<Rigidbody2D>(&c)) return world_->bodyOf.count(rb) > 0;
  if (auto* col = componentCast<Collider2D>(&c)) return world_->colliderOf.count(col) > 0;
  if (auto* h = componentCast<HingeJoint2D>(&c)) return world_->jointOf.count(h) > 0;
  if (auto* f = componentCast<FreeFallBody>(&c)) return world_->freeFallOf.count(f) > 0;
  return false;
}

Rigidbody2D* PhysicsSystem::attachedBodyOf(const Collider2D& collider) const {
  auto it = world_->colliderOf.find(&collider);
  if (it == world_->colliderOf.end() || !it->second->owner) return nullptr;
  return it->second->owner->handle.get();
}

int PhysicsSystem::shapeCountOf(const Collider2D& collider) const {
  auto it = world_->colliderOf.find(&collider);
  return it == world_->colliderOf.end() ? 0 : static_cast<int>(it->second->fixtures.size());
}

bool PhysicsSystem::jointBuilt(const HingeJoint2D& joint) const {
  auto it = world_->jointOf.find(&joint);
  return it != world_->jointOf.end() && it->second->joint;
}

float PhysicsSystem::jointAngle(const HingeJoint2D& joint) const {
  auto it = world_->jointOf.find(&joint);
  if (it == world_->jointOf.end() || !it->second->joint) return 0;
  return it->second->joint->GetJointAngle() * kRad2Deg;
}

void PhysicsSystem::physics(Engine& engine) {
  if (!world_->fullySynced) {
    // Objects made before the system was added are taken in now.
    world_->fullySynced = true;
    for (SceneObject* r : std::vector<SceneObject*>(engine.roots()))
      if (!r->isDestroyed()) world_->resync(*r);
  }
  world_->deliverPendingExits();
  accumulator_ += engine.time().deltaTime;
  // A little slack, so that frames of exactly one step never fall a hair short.
  constexpr double kSlack = 1e-6;
  int steps = 0;
  while (accumulator_ + kSlack >= fixedStep_ && steps < maxSteps_) {
    accumulator_ -= fixedStep_;
    ++steps;
    ++stepCount_;
    world_->step(fixedStep_, freeFallGravity_, worldStepNanoseconds_);
  }
  if (accumulator_ + kSlack >= fixedStep_) accumulator_ = std::fmod(accumulator_, static_cast<double>(fixedStep_));
  if (accumulator_ < 0) accumulator_ = 0;
}

void PhysicsSystem::animate(Engine&) { world_->deliverPendingExits(); }

void PhysicsSystem::hierarchyChanged(Engine&, SceneObject& object) { world_->resync(object); }

void PhysicsSystem::objectDestroyed(Engine&, SceneObject& object) { world_->resync(object); }

void PhysicsSystem::componentChanged(Engine&, Component& component) {
  if (auto* rb = componentCast<Rigidbody2D>(&component)) {
    world_->syncBody(*rb);
    world_->resync(rb->object());
  } else if (auto* c = componentCast<Collider2D>(&component)) {
    world_->syncCollider(*c);
  } else if (auto* h = componentCast<HingeJoint2D>(&component)) {
    world_->syncJoint(*h);
  } else if (auto* f = componentCast<FreeFallBody>(&component)) {
    world_->syncFreeFall(*f);
    world_->resync(f->object());
  }
}

}  // namespace engine
