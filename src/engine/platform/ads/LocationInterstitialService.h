#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/data/Fields.h"
#include "engine/platform/ads/AdService.h"

namespace engine {

// Interstitials prepared and shown for a named location. Prepare starts a load
// for that location; Show shows a loaded one, and with nothing loaded starts a
// load and shows nothing. Neither call returns anything or makes the caller wait.
class LocationInterstitialService : public AdService {
  QUIVER_COMPONENT(LocationInterstitialService)
 public:
  // The location the service predefines for a pause screen.
  static constexpr const char* kPauseLocation = "Pause";

  // The serving instance, or null when there is none.
  static LocationInterstitialService* current();
  // The serving instance, made on a new top-level object kept across scene
  // loads when there is none, as an ad library is always there to call.
  static LocationInterstitialService& instance();

  void Prepare(const std::string& location);
  void Show(const std::string& location);

  bool isLoaded(const std::string& location) const;
  bool isLoading(const std::string& location) const;
  // The location whose card is up ("" when none).
  const std::string& showingLocation() const { return showing_; }
  std::vector<std::string> locationsIn(AdLoad::State state) const;

  const char* serviceName() const override { return "LocationInterstitial"; }
  static void describe(TypeBuilder<LocationInterstitialService>& t);

  void awake() override;
  void update() override;
  void onDestroy() override;

 private:
  void cardEnded(AdCard::Ending ending) override;
  bool refuseEmpty(const char* operation, const std::string& location) const;

  std::map<std::string, AdLoad> loads_;
  std::string showing_;
};

}  // namespace engine
