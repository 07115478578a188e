#pragma once
#include <cstdint>

#include "engine/data/Fields.h"

namespace game {

// Destroys its object once it has left the field (FieldLimits): a weapon or an
// arrow falling away, a pickup or a runner gone past a wall. Its position is
// looked at again only after it may have moved (its transform or an ancestor's
// changed, or it was moved to another parent: Transform::worldStamp): an arrow
// stuck in the ground costs next to nothing a frame.
class FieldExit : public engine::Component {
  QUIVER_COMPONENT(FieldExit)
 public:
  void update() override;

  static void describe(engine::TypeBuilder<FieldExit>&) {}

 private:
  // The world stamp of the pose last found inside the field.
  uint64_t checkedPose_ = 0;
};

}  // namespace game
