#pragma once
#include <string>

#include "engine/data/Fields.h"
#include "engine/platform/ads/AdService.h"

namespace engine {

// An interstitial service that lives on an object kept across scene loads and
// keeps one interstitial loaded ahead: it loads one when it starts and the next
// each time one is closed. ShowInterstitial shows the loaded one, or with none
// loaded starts loading (so an early request may show nothing). A second
// instance, such as the copy in a reloaded scene, destroys its object at once.
class PreloadingInterstitialService : public AdService {
  QUIVER_COMPONENT(PreloadingInterstitialService)
 public:
  // The serving instance; null when no such object exists (callers test it).
  static PreloadingInterstitialService* current();

  void ShowInterstitial();

  bool isLoaded() const { return load_.loaded(); }
  bool isLoading() const { return load_.loading(); }

  const char* serviceName() const override { return "PreloadingInterstitial"; }
  static void describe(TypeBuilder<PreloadingInterstitialService>& t);

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

 private:
  void cardEnded(AdCard::Ending ending) override;

  AdLoad load_;
};

}  // namespace engine
