/*
 * Keeps one load per named location and shows one interstitial card at a time. Prepare or Show
 * creates a location's entry in loads_ on first use, update turns a finished load into a loaded or
 * empty one, and Show empties the entry as it puts up the card. Closing the card starts no new
 * load; the location stays empty until the next Prepare or Show.
 */
#include "engine/platform/ads/LocationInterstitialService.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
Handle<LocationInterstitialService> gLocationServing;
}

LocationInterstitialService* LocationInterstitialService::current() { return servingIn(gLocationServing); }

LocationInterstitialService& LocationInterstitialService::instance() { return serveOrMake(gLocationServing); }

void LocationInterstitialService::describe(TypeBuilder<LocationInterstitialService>& t) {
  using S = LocationInterstitialService;
  t.property<std::vector<std::string>>(
      "loaded", [](const S& s) { return s.locationsIn(AdLoad::State::Loaded); }, nullptr);
  t.property<std::vector<std::string>>(
      "loading", [](const S& s) { return s.locationsIn(AdLoad::State::Loading); }, nullptr);
  t.property<std::string>("showing", [](const S& s) { return s.showing_; }, nullptr);
  t.property<int>("loadsStarted", [](const S& s) { return s.loadsStarted(); }, nullptr);
  t.op("CloseAd", &S::CloseAd);
}

// The result can be ignored: a duplicate has duplicate_ set by then, and Prepare and Show test it.
void LocationInterstitialService::awake() { claimSlot(gLocationServing, this); }

bool LocationInterstitialService::isLoaded(const std::string& location) const {
  // Looks up with find because operator[] would add an entry for a location that was merely asked
  // about.
  auto it = loads_.find(location);
  return it != loads_.end() && it->second.loaded();
}

bool LocationInterstitialService::isLoading(const std::string& location) const {
  auto it = loads_.find(location);
  return it != loads_.end() && it->second.loading();
}

std::vector<std::string> LocationInterstitialService::locationsIn(AdLoad::State state) const {
  std::vector<std::string> out;
  for (auto& [location, load] : loads_)
    if (load.state == state) out.push_back(location);
  return out;
}

bool LocationInterstitialService::refuseEmpty(const char* operation, const std::string& location) const {
  if (!location.empty()) return false;
  Log::warning(std::string("ads: ") + operation + " needs a location name");
  record(operation, location, "refused: no location");
  return true;
}

void LocationInterstitialService::Prepare(const std::string& location) {
  if (duplicate_ || refuseEmpty("Prepare", location)) return;
  AdLoad& load = loads_[location];
  if (load.loaded()) return record("Prepare", location, "already loaded");
  if (load.loading()) return record("Prepare", location, "already loading");
  beginLoad(load);
  record("Prepare", location, "loading");
}

void LocationInterstitialService::Show(const std::string& location) {
  if (duplicate_ || refuseEmpty("Show", location)) return;
  AdLoad& load = loads_[location];
  // Tested before the load's state, so a request made while a card is up neither starts a load nor
  // uses up a loaded ad.
  if (showing()) return record("Show", location, "not shown: a card is up");
  if (load.loading()) return record("Show", location, "not loaded: still loading");
  // The ad is not shown when this load ends; the caller has to call Show again.
  if (load.empty()) {
    beginLoad(load);
    return record("Show", location, "not loaded: loading");
  }
  // Emptied because an ad is shown once; the next Prepare can then start a fresh load.
  load = AdLoad{};
  showing_ = location;
  showCard(AdCard::Kind::Interstitial);
  record("Show", location, "shown");
}

void LocationInterstitialService::update() {
  tickCard();
  for (auto& [location, load] : loads_) finishLoad(load, location);
}

void LocationInterstitialService::cardEnded(AdCard::Ending) {
  // A moved-from string has unspecified contents, so the clear below is what makes showingLocation
  // return "".
  std::string location = std::move(showing_);
  showing_.clear();
  record("Close", location, "closed");
}

void LocationInterstitialService::onDestroy() {
  AdService::onDestroy();
  // A duplicate is destroyed too and must not clear the slot that the serving instance holds.
  if (gLocationServing.get() == this) gLocationServing.reset();
}

}  // namespace engine
