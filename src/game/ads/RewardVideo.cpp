/*
 * Shows a rewarded video and settles its result in two halves: payResult updates the saved cash
 * and the log without needing a component, and tellPlayer puts up a timed notice, which does need
 * one. The service callback and HandleShowResult both run them in that order. The callback keeps
 * just a handle to the component, so the payout goes through even when the component is gone and
 * the notice is dropped.
 */
#include "game/ads/RewardVideo.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/PersistentStore.h"
#include "game/GameMath.h"
#include "game/match/GameKeys.h"
#include "game/menus/GameManager.h"

namespace game {

void RewardVideo::ShowRewardedVideo() {
  // No owner: a finished video is owed its reward even if this component's
  // scene was reloaded while it played.
  engine::Handle<RewardVideo> self(this);
  engine::RewardedVideoService::instance().ShowRewardedVideo("rewardedVideo", [self](engine::VideoResult result) {
    payResult(result);
    if (RewardVideo* asker = self.get()) asker->tellPlayer(result);
  });
}

void RewardVideo::HandleShowResult(engine::VideoResult result) {
  payResult(result);
  tellPlayer(result);
}

void RewardVideo::payResult(engine::VideoResult result) {
  switch (result) {
    case engine::VideoResult::Failed:
      engine::Log::error("Video failed to show");
      break;
    case engine::VideoResult::Skipped:
      engine::Log::warning("Video was skipped - Do NOT reward the player");
      break;
    case engine::VideoResult::Finished: {
      auto& store = engine::PersistentStore::current();
      // Saved before the label is refreshed, because the label text is read back from the store: a
      // total of 130 is stored and then shown as 150.
      store.set(keys::TotalCash, saturatedSum(store.get(keys::TotalCash), 20));
      engine::Log::info("Video completed - Offer a reward to the player");
      if (GameManager* menus = GameManager::instance)
        if (engine::Text* label = menus->totalCash.get()) label->setText(std::to_string(store.get(keys::TotalCash)));
      break;
    }
  }
}

void RewardVideo::tellPlayer(engine::VideoResult result) {
  if (result != engine::VideoResult::Failed) return;
  engine::SceneObject* shown = notice.get();
  if (!shown || !object().activeInHierarchy()) return;
  shown->setActive(true);
  // A second failure while the notice is up cancels the earlier countdown, so the notice stays for
  // the full noticeSeconds after the latest one.
  stopAllRoutines();
  startRoutine(hideNotice());
}

engine::Routine RewardVideo::hideNotice() {
  co_await engine::waitUnscaled(noticeSeconds);
  // The handle is read again after the wait, since the notice may have been destroyed meanwhile.
  if (engine::SceneObject* shown = notice.get()) shown->setActive(false);
}

void RewardVideo::describe(engine::TypeBuilder<RewardVideo>& t) {
  t.field("notice", &RewardVideo::notice).field("noticeSeconds", &RewardVideo::noticeSeconds);
  t.op("ShowRewardedVideo", &RewardVideo::ShowRewardedVideo);
}

}  // namespace game
