#pragma once
#include <vector>

namespace engine::physics {

class BodyRecords;
struct BodyRec;

// Puts resting bodies to sleep sooner than Box2D would. Box2D sleeps a body
// only when it turns slower than 2 degrees a second, which parts held by
// joints and contacts (a ragdoll on the ground) rarely do: they tremble in
// place. Here a dynamic body that stays within kRestDistance and kRestAngle
// of one pose for kRestTime rests, and resting bodies sleep, except those
// touching (a solid contact or a joint) an awake body that does not rest,
// which would wake them in the next step anyway. A sleeping body wakes as in
// Box2D: a new solid contact, a joint made or removed, a velocity, force or
// pose set, a shape or trigger change.
class RestingBodies {
 public:
  static constexpr float kRestDistance = 0.02f;  // world units
  static constexpr float kRestAngle = 0.035f;    // radians, about 2 degrees
  static constexpr float kRestTime = 0.5f;       // seconds, as Box2D's own

  RestingBodies() { resting_.reserve(256); }  // room for a busy step from the start

  // After b2World::Step.
  void run(float dt, const BodyRecords& records);

 private:
  std::vector<BodyRec*> resting_;  // scratch of one run
};

}  // namespace engine::physics
