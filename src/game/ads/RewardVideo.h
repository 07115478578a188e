#pragma once
#include "engine/data/Fields.h"
#include "engine/platform/Ads.h"

namespace game {

// A video the player chooses to watch: every finished one pays 20 cash.
class RewardVideo : public engine::Component {
  QUIVER_COMPONENT(RewardVideo)
 public:
  void ShowRewardedVideo();
  void HandleShowResult(engine::VideoResult result);

  static void describe(engine::TypeBuilder<RewardVideo>& t);
};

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
