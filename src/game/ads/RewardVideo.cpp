#include "game/ads/RewardVideo.h"

#include "engine/core/Log.h"
#include "engine/store/PersistentStore.h"
#include "game/match/GameKeys.h"
#include "game/menus/GameManager.h"

namespace game {

void RewardVideo::ShowRewardedVideo() {
  engine::RewardedVideoService::instance().ShowRewardedVideo(
      "rewardedVideo", [this](engine::VideoResult result) { HandleShowResult(result); }, this);
}

void RewardVideo::HandleShowResult(engine::VideoResult result) {
  switch (result) {
    case engine::VideoResult::Failed:
      engine::Log::error("Video failed to show");
      break;
    case engine::VideoResult::Skipped:
      engine::Log::warning("Video was skipped - Do NOT reward the player");
      break;
    case engine::VideoResult::Finished: {
      auto& store = engine::PersistentStore::current();
      store.set(keys::TotalCash, store.get(keys::TotalCash) + 20);
      engine::Log::info("Video completed - Offer a reward to the player");
      if (GameManager* menus = GameManager::instance)
        if (engine::Text* label = menus->totalCash.get()) label->setText(std::to_string(store.get(keys::TotalCash)));
      break;
    }
  }
}

void RewardVideo::describe(engine::TypeBuilder<RewardVideo>& t) {
  t.op("ShowRewardedVideo", &RewardVideo::ShowRewardedVideo);
}

void AdsAtStart::update() {
  if (adsOnce) return;
  engine::RewardedVideoService& videos = engine::RewardedVideoService::instance();
  if (!videos.IsDefaultVideoReady()) return;
  videos.ShowDefaultVideo();
  adsOnce = true;
}

void AdsAtStart::describe(engine::TypeBuilder<AdsAtStart>& t) { t.state("adsOnce", &AdsAtStart::adsOnce); }

}  // namespace game
