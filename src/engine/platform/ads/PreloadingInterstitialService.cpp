/*
 * Cycles a single load: start fetches the first ad, update ends the fetch, ShowInterstitial spends
 * the ad on a card, and closing that card fetches the next. A load that comes back without an ad
 * is not retried by itself; load_ stays empty until ShowInterstitial is called again.
 */
#include "engine/platform/ads/PreloadingInterstitialService.h"

#include "engine/core/Engine.h"

namespace engine {

namespace {
Handle<PreloadingInterstitialService> gPreloadingServing;
}

PreloadingInterstitialService* PreloadingInterstitialService::current() { return servingIn(gPreloadingServing); }

void PreloadingInterstitialService::describe(TypeBuilder<PreloadingInterstitialService>& t) {
  using S = PreloadingInterstitialService;
  t.property<bool>("loaded", [](const S& s) { return s.load_.loaded(); }, nullptr);
  t.property<bool>("loading", [](const S& s) { return s.load_.loading(); }, nullptr);
  t.property<bool>("showing", [](const S& s) { return s.showing(); }, nullptr);
  t.property<int>("loadsStarted", [](const S& s) { return s.loadsStarted(); }, nullptr);
  t.op("ShowInterstitial", &S::ShowInterstitial);
  t.op("CloseAd", &S::CloseAd);
}

void PreloadingInterstitialService::awake() { claimSlot(gPreloadingServing, this); }

void PreloadingInterstitialService::start() {
  // Relies on awake having run first, since claimSlot sets duplicate_ there.
  if (!duplicate_) loadAhead(load_);
}

void PreloadingInterstitialService::ShowInterstitial() {
  if (duplicate_) return;
  if (showing()) return record("ShowInterstitial", "", "not shown: a card is up");
  if (load_.loading()) return record("ShowInterstitial", "", "not loaded: still loading");
  if (load_.empty()) {
    // Uses beginLoad, not loadAhead, so the load is recorded once, under ShowInterstitial.
    beginLoad(load_);
    return record("ShowInterstitial", "", "not loaded: loading");
  }
  // Must be empty before the card closes, or loadAhead in cardEnded would return without fetching
  // the next ad.
  load_ = AdLoad{};
  showCard(AdCard::Kind::Interstitial);
  record("ShowInterstitial", "", "shown");
}

void PreloadingInterstitialService::update() {
  if (duplicate_) return;
  tickCard();
  finishLoad(load_, "");
}

void PreloadingInterstitialService::cardEnded(AdCard::Ending) {
  record("Close", "", "closed");
  loadAhead(load_);
}

void PreloadingInterstitialService::onDestroy() {
  AdService::onDestroy();
  if (gPreloadingServing.get() == this) gPreloadingServing.reset();
}

}  // namespace engine
