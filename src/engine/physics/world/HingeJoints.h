#pragma once

class b2Body;
class b2World;

namespace engine::physics {

class BodyRecords;
struct JointRec;

// Builds, keeps or destroys the Box2D joint of a HingeJoint2D. It is worked
// out again only when a body joined or left the world or its connectedBody
// changed; it is built from the poses of that moment (with
// autoConfigureConnectedAnchor, connectedAnchor is worked out and shown).
// `ground` holds joints whose connectedBody is unset.
void pushJoint(JointRec& j, BodyRecords& records, b2World& world, b2Body* ground);

}  // namespace engine::physics
