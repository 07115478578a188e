#pragma once
#include "engine/data/Fields.h"
#include "engine/platform/Ads.h"

namespace game {

// A video the player chooses to watch: every finished one pays 20 cash.
class RewardVideo : public engine::Component {
  QUIVER_COMPONENT(RewardVideo)
 public:
  // Shown for `noticeSeconds` (real time) when no video could be shown, so the
  // player knows why nothing happened; optional.
  engine::Handle<engine::SceneObject> notice;
  float noticeSeconds = 2.5f;

  void ShowRewardedVideo();
  void HandleShowResult(engine::VideoResult result);

  // What a result does to the saved state and the log, whoever asked for the video.
  static void payResult(engine::VideoResult result);

  static void describe(engine::TypeBuilder<RewardVideo>& t);

 private:
  void tellPlayer(engine::VideoResult result);
  engine::Routine hideNotice();
};

}  // namespace game
