/*
 * Keeps one Box2D revolute joint in line with its component: it finds the two bodies, drops the
 * joint if either is lacking, and otherwise builds it from the present pose, unless one between
 * the same bodies already stands.
 */
#include "engine/physics/world/HingeJoints.h"

#include <box2d/box2d.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/world/BodyRecords.h"
#include "engine/physics/world/Pose2D.h"

namespace engine::physics {

void pushJoint(JointRec& j, BodyRecords& records, b2World& world, b2Body* ground) {
  HingeJoint2D& h = *j.comp;
  // Nothing it depends on changed: no body joined or left, same connected body.
  if (j.epoch == records.bodiesEpoch && j.connected == h.connectedBody.id()) return;
  // Noted before the outcome is known, so a failed try is not repeated until the epoch or the
  // connected body changes. Bodies must therefore be built before this call.
  j.epoch = records.bodiesEpoch;
  j.connected = h.connectedBody.id();
  BodyRec* own = records.bodyOnObject(h.object());
  b2Body* a = own ? own->body : nullptr;
  b2Body* b = nullptr;
  Rigidbody2D* connected = nullptr;
  if (h.connectedBody.id()) {
    // A connected body that is set but gone (or out of the world) holds
    // nothing: the part is not pinned to the world instead.
    connected = h.connectedBody.get();
    auto it = connected ? records.bodyOf.find(connected) : records.bodyOf.end();
    b = it != records.bodyOf.end() ? it->second->body : nullptr;
  } else {
    b = ground;
  }
  if (!a || !b || a == b) {
    records.destroyJoint(j);
    if (!j.warned && (!own || a == b)) {
      j.warned = true;
      Log::warning("HingeJoint2D on '" + h.object().path() + "': " +
                   (!own ? "its object has no Rigidbody2D in the world" : "it connects its body to itself"));
    }
    return;
  }
  if (j.joint && j.a == a && j.b == b) return;
  records.destroyJoint(j);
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
      // The connected object's own z keeps a difference in depth out of the local point.
      const Vec3 local = ct.inverseTransformPoint(Vec3(wa.x, wa.y, ct.position().z));
      h.connectedAnchor = {local.x, local.y};
    } else {
      h.connectedAnchor = {wa.x, wa.y};
    }
  } else if (connected) {
    const Vec3 wb = connected->object().transform().transformPoint(Vec3(h.connectedAnchor, 0));
    def.localAnchorB = b->GetLocalPoint({wb.x, wb.y});
  } else {
    // A world point used as the ground's local one, so the ground must lie unrotated at the
    // origin.
    def.localAnchorB = toB2(h.connectedAnchor);
  }
  // Makes the present pose angle zero, from which the limits count: with a at 30° and b at 0° the
  // reference is -30°.
  def.referenceAngle = b->GetAngle() - a->GetAngle();
  def.collideConnected = false;
  def.enableLimit = h.useLimits;
  // Limits may come in either order: 90 and -20 give -20 to 90.
  def.lowerAngle = std::min(h.lowerAngle, h.upperAngle) * kDeg2Rad;
  def.upperAngle = std::max(h.lowerAngle, h.upperAngle) * kDeg2Rad;
  // SayGoodbye finds the record by this serial.
  def.userData.pointer = j.serial;
  j.joint = static_cast<b2RevoluteJoint*>(world.CreateJoint(&def));
  j.a = a;
  j.b = b;
  // A sleeping body would not respond to the new joint until something woke it.
  a->SetAwake(true);
  b->SetAwake(true);
}

}  // namespace engine::physics
