#include "engine/physics/world/PosePush.h"

#include <box2d/box2d.h>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/world/BodyMass.h"
#include "engine/physics/world/BodyRecords.h"
#include "engine/physics/world/ContactFilter.h"
#include "engine/physics/world/HingeJoints.h"
#include "engine/physics/world/Pose2D.h"

namespace engine::physics {

namespace {

// A moderate friction for every surface: bodies slide a little before they rest.
constexpr float kFriction = 0.4f;
// A dynamic body that moves less than this in a step cannot pass through another
// dynamic part unseen: it takes part in continuous collision against other
// dynamic bodies (as a Box2D bullet) only while it moves faster. Against static
// and kinematic parts Box2D's continuous collision always holds.
constexpr float kBulletStepDistance = 0.05f;

// Continuous collision between dynamic bodies for those fast enough to need it
// this step: resting and slow parts (a ragdoll on the ground) skip Box2D's
// time-of-impact pass against each other, which costs most of a busy step.
// A body with continuousCollision off never takes part in it.
void chooseBullets(float dt, const BodyRecords& records) {
  for (BodyRec* rec : records.bodyList) {
    b2Body* b = rec->body;
    if (!b || b->GetType() != b2_dynamicBody) continue;
    const float reach = kBulletStepDistance / dt;
    const bool bullet = rec->comp->continuousCollision && b->GetLinearVelocity().LengthSquared() > reach * reach;
    if (b->IsBullet() != bullet) b->SetBullet(bullet);
  }
}

}  // namespace

PosePush::PosePush() {
  // Projection scratch with room for a long edge chain.
  pointScratch_.reserve(64);
  shapeScratch_.points.reserve(b2_maxPolygonVertices);
  shapeScratch_.segments.reserve(64);
}

// Wakes every body whose shapes overlap `body`'s, in pairs the contact filter
// keeps: a static or kinematic part moved onto a sleeping body would otherwise
// never be noticed.
void PosePush::wakeOverlapping(b2World& world, b2Body* body) {
  struct Waker : b2QueryCallback {
    b2Body* self;
    b2Fixture* mine;
    bool ReportFixture(b2Fixture* f) override {
      // A pair the filter leaves out never touches: no reason to wake it.
      if (f->GetBody() != self && ContactFilter::pairs(mine, f)) f->GetBody()->SetAwake(true);
      return true;
    }
  } waker;
  waker.self = body;
  body->SetAwake(true);
  for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
    for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
      waker.mine = f;
      b2AABB box;
      f->GetShape()->ComputeAABB(&box, body->GetTransform(), i);
      world.QueryAABB(&waker, box);
    }
}

void PosePush::pushBody(BodyRec& rec, b2World& world, BodyRecords& records) {
  Rigidbody2D& rb = *rec.comp;
  const Transform& t = rb.object().transform();
  if (!rec.body) {
    const Pose2D pose = poseOf(t);
    b2BodyDef def;
    def.type = rb.isKinematic() ? b2_kinematicBody : b2_dynamicBody;
    def.position = toB2(pose.position);
    def.angle = pose.angle;
    // Out of the world, the component answers with the velocity it kept.
    def.linearVelocity = toB2(rb.velocity());
    def.angularVelocity = rb.angularVelocity() * kDeg2Rad;
    def.gravityScale = rb.gravityScale;
    def.fixedRotation = rb.fixedRotation;
    def.bullet = false;  // set before each step from its speed
    def.userData.pointer = reinterpret_cast<uintptr_t>(&rec);
    rec.body = world.CreateBody(&def);
    rec.appliedKinematic = rb.isKinematic();
    rec.appliedGravityScale = rb.gravityScale;
    rec.appliedFixedRotation = rb.fixedRotation;
    rec.massDirty = true;
    rec.frameMoved = true;
    ++records.layoutVersion;
    cachePose(rec, t);
    moved_.push_back(rec.body);
  } else if (t.worldVersion() != rec.poseVersion) {
    // Touched by code, an animation or an ancestor (a scale counts too).
    rec.frameMoved = true;
    if (t.position() != rec.cachePos || t.rotation() != rec.cacheRot) {
      // Moved: the body follows, velocity kept.
      const Pose2D pose = poseOf(t);
      rec.body->SetTransform(toB2(pose.position), pose.angle);
      rec.body->SetAwake(true);
      moved_.push_back(rec.body);
    }
    cachePose(rec, t);
  }
  if (rb.isKinematic() != rec.appliedKinematic) {
    rec.body->SetType(rb.isKinematic() ? b2_kinematicBody : b2_dynamicBody);
    if (rb.isKinematic()) rec.body->SetBullet(false);
    rec.appliedKinematic = rb.isKinematic();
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

void PosePush::buildFixtures(ColliderRec& rec, b2Body* on, const ProjectedShape& shape) {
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
      for (b2Fixture* f : rec.fixtures) {
        f->SetSensor(rec.comp->isTrigger());
        f->Refilter();
      }
    if (rec.kinematicContacts != rec.comp->kinematicContacts)
      for (b2Fixture* f : rec.fixtures) f->SetFilterData(filterFor(rec.comp->kinematicContacts));
    on->SetTransform(on->GetPosition(), on->GetAngle());  // refreshes the broad phase
  } else {
    for (b2Fixture* f : rec.fixtures) on->DestroyFixture(f);
    rec.fixtures.clear();
    b2FixtureDef def;
    def.density = 0;  // mass comes from Rigidbody2D::mass
    def.friction = kFriction;
    def.isSensor = rec.comp->isTrigger();
    def.filter = filterFor(rec.comp->kinematicContacts);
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
  rec.kinematicContacts = rec.comp->kinematicContacts;
  if (rec.owner) rec.owner->massDirty = true;
}

// Projects the collider again only when its pose (relative to its body, or
// in the world when static), its body's pose set by code, its outline or
// its offset changed since the last projection.
void PosePush::pushCollider(ColliderRec& rec, b2World& world) {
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
        moved_.push_back(rec.staticBody);
      }
    }
    rec.poseVersion = version;
    on = rec.staticBody;
  }
  const bool outlineChanged = c.offset != rec.localOffset || !c.outlineEquals(rec.localOutline);
  if (poseChanged || outlineChanged) {
    c.outlineInto(rec.localOutline);
    rec.localOffset = c.offset;
    project(c, rec.localOutline, poseOf(frameObject->transform()), pointScratch_, shapeScratch_);
    if (!rec.built || !sameShape(shapeScratch_, rec.shape)) {
      buildFixtures(rec, on, shapeScratch_);
      moved_.push_back(on);
      return;
    }
  }
  if (rec.sensor != c.isTrigger()) {
    // Pairs left out while it was solid are made now that it is a trigger.
    for (b2Fixture* f : rec.fixtures) {
      f->SetSensor(c.isTrigger());
      f->Refilter();
    }
    rec.sensor = c.isTrigger();
    moved_.push_back(on);
  }
  if (rec.kinematicContacts != c.kinematicContacts) {
    for (b2Fixture* f : rec.fixtures) f->SetFilterData(filterFor(c.kinematicContacts));
    rec.kinematicContacts = c.kinematicContacts;
    moved_.push_back(on);
  }
}

void PosePush::run(float dt, b2World& world, b2Body* ground, BodyRecords& records) {
  moved_.clear();
  for (BodyRec* rec : records.bodyList) pushBody(*rec, world, records);
  for (ColliderRec* rec : records.colliderList) pushCollider(*rec, world);
  for (BodyRec* rec : records.bodyList) {
    rec->frameMoved = false;
    if (rec->massDirty) applyMass(*rec);
  }
  for (auto& [_, rec] : records.joints) pushJoint(*rec, records, world, ground);
  for (b2Body* b : moved_) wakeOverlapping(world, b);
  chooseBullets(dt, records);
  for (BodyRec* rec : records.bodyList) {
    Rigidbody2D& rb = *rec->comp;
    for (const Rigidbody2D::PendingForce& f : rb.pendingForces()) {
      if (f.atPoint)
        rec->body->ApplyForce(toB2(f.force), toB2(f.point), true);
      else
        rec->body->ApplyForceToCenter(toB2(f.force), true);
    }
    rb.clearPendingForces();
  }
}

}  // namespace engine::physics
