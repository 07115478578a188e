/*
 * Does the work the ad services have in common: bounded settings, timed loads, the claim to be the
 * one serving instance, and the full-screen card. A derived service starts an AdLoad it owns with
 * beginLoad or loadAhead, calls finishLoad each frame until the load ends, and empties the AdLoad
 * again when it spends the ad on showCard. The card's ending comes back through cardEnded. Whether
 * a load fills is decided by counting ended loads, not by chance, and the count belongs to the
 * service, so all loads of one service share one pattern.
 */
#include "engine/platform/ads/AdService.h"

#include <cmath>
#include <map>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Settings.h"

namespace engine {

namespace {

// A setting that must be a number within [lo, hi]; anything else is clamped,
// with one warning per bad value rather than one per read.
float boundedSetting(const char* key, float def, float lo, float hi) {
  static std::map<std::string, float> warned;
  float v = Settings::getFloat(key, def);
  // NaN and infinities fall back to the default instead of a bound: with 0..1, a fill of 1.7
  // becomes 1, but an infinite one becomes def.
  float clamped = std::isfinite(v) ? std::fmin(std::fmax(v, lo), hi) : def;
  if (clamped != v) {
    auto it = warned.find(key);
    if (it == warned.end() || it->second != v) {
      warned[key] = v;
      Log::warning(std::string("ads: setting \"") + key + "\" is " + std::to_string(v) + ", outside " +
                   std::to_string(lo) + ".." + std::to_string(hi) + "; using " + std::to_string(clamped));
    }
  }
  return clamped;
}

constexpr float kLongest = 3600;  // an hour: longer than any card is meant to last

}  // namespace

AdSettings AdSettings::read() {
  AdSettings s;
  // The defaults passed here override the member initializers of AdSettings, so a changed default
  // belongs in both places.
  s.fill = boundedSetting("ads.fill", 1, 0, 1);
  s.loadSeconds = boundedSetting("ads.loadSeconds", 1, 0, kLongest);
  s.interstitialCloseSeconds = boundedSetting("ads.interstitialCloseSeconds", 0.5f, 0, kLongest);
  s.videoSeconds = boundedSetting("ads.videoSeconds", 5, 0, kLongest);
  s.skipAfterSeconds = boundedSetting("ads.skipAfterSeconds", 2, 0, kLongest);
  return s;
}

void AdService::record(const std::string& operation, const std::string& where, const std::string& outcome) const {
  Platform::current().recordAd(serviceName(), operation, where, outcome);
}

void AdService::beginLoad(AdLoad& load) {
  if (!load.empty()) return;
  Engine& e = engine();
  load.state = AdLoad::State::Loading;
  // The end time is fixed here; a later change of loadSeconds affects only loads started after it.
  load.endsAt = e.time().unscaledTime + AdSettings::read().loadSeconds;
  load.readyFrame = e.earliestFrame();
  ++loadsStarted_;
}

void AdService::loadAhead(AdLoad& load) {
  // Tested here as well as in beginLoad, so that no "loading" record is written when nothing
  // starts.
  if (!load.empty()) return;
  beginLoad(load);
  record("Load", "", "loading");
}

void AdService::finishLoad(AdLoad& load, const std::string& where) {
  if (!load.loading()) return;
  Engine& e = engine();
  if (e.time().frameCount < load.readyFrame || e.time().unscaledTime < load.endsAt) return;
  // The k-th load fills when ceil(k * fill) steps up: every load at 1, none at
  // 0, and in between an even, repeatable pattern that starts with a fill.
  double fill = AdSettings::read().fill;
  ++loadsEnded_;
  double k = loadsEnded_;
  // With fill 0.5, load 1 steps from 0 to 1 and fills, load 2 stays at 1 and does not, load 3
  // steps to 2 and fills.
  bool filled = std::ceil(k * fill - 1e-9) > std::ceil((k - 1) * fill - 1e-9);
  // An unfilled load returns to Empty, which lets a later beginLoad try again.
  load.state = filled ? AdLoad::State::Loaded : AdLoad::State::Empty;
  record("Load", where, filled ? "loaded" : "no fill");
}

void AdService::keepObject() {
  SceneObject& o = object();
  if (!o.parent()) {
    o.setKeepAcrossLoads(true);
  } else if (!o.root()->keepAcrossLoads()) {
    Log::warning(std::string("ads: ") + typeName() + " on " + o.path() +
                 " is not on a root object; it goes with its scene");
  }
}

void AdService::dropDuplicate(SceneObject& existing) {
  // Derived services test this flag to ignore calls that still reach the duplicate or pass them to
  // the serving instance.
  duplicate_ = true;
  Log::info(std::string("ads: ") + typeName() + " on " + object().path() + " removes itself; " +
            existing.path() + " already serves");
  engine().destroy(&object());
}

void AdService::showCard(AdCard::Kind kind, bool pays) {
  AdSettings s = AdSettings::read();
  AdCard::Times t;
  t.closeAfter = s.interstitialCloseSeconds;
  t.videoSeconds = s.videoSeconds;
  t.skipAfter = s.skipAfterSeconds;
  std::string message = kind == AdCard::Kind::Interstitial ? "Your game continues after this message"
                        : pays                            ? "Watch to the end to earn your reward"
                                                          : "A short video from our sponsor";
  // The callback holds a handle, not a bare pointer, so an ending that arrives after the service
  // is gone is dropped.
  Handle<AdService> self(this);
  card_.show(*this, kind, t, message, [self](AdCard::Ending ending) {
    if (AdService* s = self.get()) s->cardEnded(ending);
  }, pays);
}

void AdService::CloseAd() {
  if (!card_.press(AdCard::Ending::Closed)) Log::warning(std::string("ads: ") + typeName() + ": no close control showing");
}

void AdService::SkipAd() {
  if (!card_.press(AdCard::Ending::Skipped)) Log::warning(std::string("ads: ") + typeName() + ": no skip control showing");
}

}  // namespace engine
