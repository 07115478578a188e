#pragma once
#include <box2d/b2_world_callbacks.h>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/physics/world/Records.h"

class b2World;

namespace engine {
class Component;
class FreeFallBody;
class SceneObject;
}  // namespace engine

namespace engine::physics {

class ContactEvents;

// The records of every component in the world, kept in line with the
// components and the hierarchy. Records come and go here, never in a step;
// Box2D bodies and fixtures of records that leave are destroyed here, those of
// records that join are built by the next pose push.
class BodyRecords : public b2DestructionListener {
 public:
  BodyRecords(b2World& world, ContactEvents& events) : world_(world), events_(events) {}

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

  // Changes whenever a body joins or leaves: joints are worked out again.
  uint64_t bodiesEpoch = 1;
  // Changes whenever bodies come or go or move in the hierarchy: the
  // write-back order is made again.
  uint64_t layoutVersion = 0;

  void syncBody(Rigidbody2D& rb);
  void syncCollider(Collider2D& c);
  void syncJoint(HingeJoint2D& h);
  void syncFreeFall(FreeFallBody& f);
  // Brings everything in the subtree in line with its components and the
  // hierarchy: bodies first, so that colliders find their nearest one. Poses
  // in the subtree are looked at afresh (a move in the hierarchy can keep the
  // sum of versions).
  void resync(SceneObject& root);
  // Drops records whose component vanished without a word (it never should).
  // Looked for only after some handle was retired since the last look.
  void pruneDead();

  // The first body in the world on the object (no list is made).
  BodyRec* bodyOnObject(const SceneObject& o) const;
  Handle<Collider2D> colliderHandle(uint64_t serial) const;
  bool hasCollider(uint64_t serial) const { return colliders.count(serial) > 0; }

  void destroyFixtures(ColliderRec& c);
  void destroyJoint(JointRec& j);

  // A joint Box2D destroyed with its body.
  void SayGoodbye(b2Joint* joint) override;
  void SayGoodbye(b2Fixture*) override {}

 private:
  BodyRec* ownerFor(const Collider2D& c) const;
  void addBody(Rigidbody2D& rb);
  void removeBody(BodyRec& rec);
  void removeCollider(ColliderRec& rec);
  void removeJoint(JointRec& j);
  void destroyStaticBody(ColliderRec& c);

  b2World& world_;
  ContactEvents& events_;
  uint64_t nextSerial_ = 1;
  uint64_t retiredAtLastPrune_ = ~uint64_t{0};
  // Scratch of pruneDead.
  std::vector<BodyRec*> deadBodies_;
  std::vector<ColliderRec*> deadColliders_;
  std::vector<JointRec*> deadJoints_;
};

}  // namespace engine::physics
