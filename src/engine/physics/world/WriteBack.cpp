/*
 * Copies the poses Box2D computed onto scene objects. The walking order is cached and rebuilt when
 * the records' layout version changes; each run then compares every body still present with the
 * pose cached for it and writes where they differ. Parents come first because writing one also
 * moves its children, which their own turn later in the same walk has to notice and correct.
 */
#include "engine/physics/world/WriteBack.h"

#include <box2d/box2d.h>

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/world/BodyRecords.h"
#include "engine/physics/world/Pose2D.h"

namespace engine::physics {

void WriteBack::run(const BodyRecords& records) {
  if (layoutSeen_ != records.layoutVersion) {
    layoutSeen_ = records.layoutVersion;
    order_.clear();
    for (BodyRec* rec : records.bodyList)
      if (rec->body) order_.push_back(rec);
    depths_.clear();
    for (BodyRec* rec : order_) depths_.push_back(depthOf(rec->comp->object()));
    // Sort indices by (depth, serial); bodyList is in serial order already.
    indices_.resize(order_.size());
    for (size_t i = 0; i < indices_.size(); ++i) indices_[i] = i;
    // std::sort is not stable, so equal depths fall back to the index: depths 1, 0, 1 give the
    // order 1, 0, 2.
    std::sort(indices_.begin(), indices_.end(),
              [&](size_t x, size_t y) { return depths_[x] != depths_[y] ? depths_[x] < depths_[y] : x < y; });
    sorted_.clear();
    for (size_t i : indices_) sorted_.push_back(order_[i]);
    order_.swap(sorted_);
  }
  for (BodyRec* rec : order_) {
    if (!rec->body) continue;
    Transform& t = rec->comp->object().transform();
    // Asleep, or still through the step, and untouched since: nothing to write.
    if (!rec->movedInStep && t.worldVersion() == rec->poseVersion) continue;
    const b2Vec2 p = rec->body->GetPosition();
    const float angle = rec->body->GetAngle();
    const bool simulatedMove = p != rec->cacheB2Pos || angle != rec->cacheB2Angle;
    const bool touched = t.worldVersion() != rec->poseVersion;
    // Moved with an ancestor (a parent body written before it).
    const bool carried = touched && (t.position() != rec->cachePos || t.rotation() != rec->cacheRot);
    if (simulatedMove || carried) {
      const Quat q = t.rotation();
      // With q = twist * swing, replacing the twist about z by the body's angle keeps the tilt.
      const Quat swing = glm::inverse(twistQuat(twistAngle(q))) * q;
      t.setPosition({p.x, p.y, t.position().z});
      t.setRotation(twistQuat(angle) * swing);
    }
    if (simulatedMove || touched) cachePose(*rec, t);
  }
}

}  // namespace engine::physics
