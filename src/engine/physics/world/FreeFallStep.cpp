/*
 * Gathers the live bodies with their depths, sorts, then integrates, so a child reads its position
 * after its falling ancestors have moved.
 */
#include "engine/physics/world/FreeFallStep.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/physics/FreeFallBody.h"
#include "engine/physics/world/Pose2D.h"

namespace engine::physics {

void FreeFallStep::run(const std::map<uint64_t, Handle<FreeFallBody>>& freeFalls, float dt, Vec3 gravity) {
  if (freeFalls.empty()) return;
  order_.clear();
  keys_.clear();
  for (auto& [serial, h] : freeFalls)
    if (FreeFallBody* f = h.get(); f && f->isLive()) {
      // The index breaks ties: depths 1, 0, 1 sort as (0,1), (1,0), (1,2).
      keys_.emplace_back(depthOf(f->object()), order_.size());
      order_.push_back(f);
    }
  std::sort(keys_.begin(), keys_.end());
  for (auto [_, i] : keys_) {
    FreeFallBody* f = order_[i];
    if (f->useGravity) f->velocity += gravity * dt;
    Transform& t = f->object().transform();
    t.setPosition(t.position() + f->velocity * dt);
  }
}

}  // namespace engine::physics
