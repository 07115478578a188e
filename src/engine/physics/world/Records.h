#pragma once
#include <box2d/b2_body.h>
#include <box2d/b2_math.h>

#include <cstdint>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/physics/world/ShapeProjection.h"

class b2Fixture;
class b2RevoluteJoint;

namespace engine {
class Collider2D;
class HingeJoint2D;
class Rigidbody2D;
}  // namespace engine

// What the world keeps for each component that takes part in it. Each record
// has a serial, unique among all records of a world, in the order they joined:
// it orders iteration and names colliders in Box2D's user data.
namespace engine::physics {

// A version no transform has: the next look at the pose compares it in full.
constexpr uint64_t kStale = ~uint64_t{0};

struct BodyRec {
  uint64_t serial = 0;
  Rigidbody2D* comp = nullptr;
  Handle<Rigidbody2D> handle;
  b2Body* body = nullptr;  // the world's; null until the next step builds it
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
  // Where it began to rest, for how long (RestingBodies).
  b2Vec2 restPos{0, 0};
  float restAngle = 0;
  float restTime = 0;
  bool restMark = false;
  bool restAsleep = false;  // asleep after the last step
  // The component's settings as last given to Box2D.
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
  bool kinematicContacts = true;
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

// Notes the object's pose and the body's as matching now.
inline void cachePose(BodyRec& rec, const Transform& t) {
  rec.cachePos = t.position();
  rec.cacheRot = t.rotation();
  rec.cacheB2Pos = rec.body->GetPosition();
  rec.cacheB2Angle = rec.body->GetAngle();
  rec.poseVersion = t.worldVersion();
}

// The record of a body the world made for a Rigidbody2D (null for static and
// ground bodies).
inline BodyRec* recOf(b2Body* body) { return reinterpret_cast<BodyRec*>(body->GetUserData().pointer); }

}  // namespace engine::physics
