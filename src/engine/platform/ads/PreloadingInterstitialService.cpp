#include "engine/platform/ads/PreloadingInterstitialService.h"

#include "engine/core/Engine.h"

namespace engine {

namespace {
Handle<PreloadingInterstitialService> gServing;
}

PreloadingInterstitialService* PreloadingInterstitialService::current() {
  PreloadingInterstitialService* s = gServing.get();
  return s && !s->object().isDestroyed() ? s : nullptr;
}

void PreloadingInterstitialService::describe(TypeBuilder<PreloadingInterstitialService>& t) {
  using S = PreloadingInterstitialService;
  t.property<bool>("loaded", [](const S& s) { return s.load_.loaded(); }, nullptr);
  t.property<bool>("loading", [](const S& s) { return s.load_.loading(); }, nullptr);
  t.property<bool>("showing", [](const S& s) { return s.showing(); }, nullptr);
  t.property<int>("loadsStarted", [](const S& s) { return s.loadsStarted(); }, nullptr);
  t.op("ShowInterstitial", &S::ShowInterstitial);
  t.op("CloseAd", &S::CloseAd);
}

void PreloadingInterstitialService::awake() { claimSlot(gServing, this); }

void PreloadingInterstitialService::start() {
  if (!duplicate_) loadNext();
}

void PreloadingInterstitialService::loadNext() {
  if (!load_.empty()) return;
  beginLoad(load_);
  record("Load", "", "loading");
}

void PreloadingInterstitialService::ShowInterstitial() {
  if (duplicate_) return;
  if (showing()) return record("ShowInterstitial", "", "not shown: a card is up");
  if (load_.loading()) return record("ShowInterstitial", "", "not loaded: still loading");
  if (load_.empty()) {
    beginLoad(load_);
    return record("ShowInterstitial", "", "not loaded: loading");
  }
  load_ = AdLoad{};
  showCard(AdCard::Kind::Interstitial);
  record("ShowInterstitial", "", "shown");
}

void PreloadingInterstitialService::update() {
  if (duplicate_) return;
  tickCard();
  bool filled = false;
  if (finishLoad(load_, filled)) record("Load", "", filled ? "loaded" : "no fill");
}

void PreloadingInterstitialService::cardEnded(AdCard::Ending) {
  record("Close", "", "closed");
  loadNext();
}

void PreloadingInterstitialService::onDestroy() {
  AdService::onDestroy();
  if (gServing.get() == this) gServing.reset();
}

}  // namespace engine
