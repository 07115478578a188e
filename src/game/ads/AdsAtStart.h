#pragma once
#include "engine/data/Fields.h"

namespace game {

// Shows the default video once, on the first frame the video service has one ready.
class AdsAtStart : public engine::Component {
  QUIVER_COMPONENT(AdsAtStart)
 public:
  void update() override;
  static void describe(engine::TypeBuilder<AdsAtStart>& t);

 private:
  bool adsOnce = false;
};

}  // namespace game
