#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/world/ShapeProjection.h"

class b2Body;
class b2World;

namespace engine::physics {

class BodyRecords;
struct BodyRec;
struct ColliderRec;

// Before a step: brings Box2D in line with the objects. Bodies are built or
// moved to poses set since the last step (velocity kept) and given their
// settings; colliders whose projection changed get their shapes (in place
// when the kind and count of shapes hold); mass and joints are worked out
// where something they depend on changed; whatever a moved part overlaps is
// woken; fast bodies become bullets; pending forces are applied.
class PosePush {
 public:
  PosePush();
  void run(float dt, b2World& world, b2Body* ground, BodyRecords& records);

 private:
  void pushBody(BodyRec& rec, b2World& world, BodyRecords& records);
  void pushCollider(ColliderRec& rec, b2World& world);
  void buildFixtures(ColliderRec& rec, b2Body* on, const ProjectedShape& shape);
  void wakeOverlapping(b2World& world, b2Body* body);

  // Scratch of one run.
  std::vector<b2Body*> moved_;  // bodies moved or reshaped: they wake what they overlap
  std::vector<Vec2> pointScratch_;
  ProjectedShape shapeScratch_;
};

}  // namespace engine::physics
