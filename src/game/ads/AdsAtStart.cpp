#include "game/ads/AdsAtStart.h"

#include "engine/platform/Ads.h"
#include "game/match/Uimanager.h"

namespace game {

void AdsAtStart::update() {
  if (adsOnce) return;
  // The start video greets the player on the menu; it never breaks into a match.
  if (Uimanager* ui = Uimanager::instance; ui && ui->playStarted()) {
    adsOnce = true;
    return;
  }
  engine::RewardedVideoService& videos = engine::RewardedVideoService::instance();
  if (!videos.IsDefaultVideoReady()) return;
  videos.ShowDefaultVideo();
  adsOnce = true;
}

void AdsAtStart::describe(engine::TypeBuilder<AdsAtStart>& t) { t.state("adsOnce", &AdsAtStart::adsOnce); }

}  // namespace game
