#pragma once
// The advertising services the game calls: stand-ins that load on a timer,
// show a full-screen modal card and record every request and outcome for the
// state dump (docs/engine/ads.md).
#include "engine/platform/ads/LocationInterstitialService.h"
#include "engine/platform/ads/PreloadingInterstitialService.h"
#include "engine/platform/ads/RewardedVideoService.h"

namespace engine {

class TypeRegistry;
// Registers the three services' component types.
void registerAdTypes(TypeRegistry& registry);

// A full-screen card of any of the three services is up.
inline bool adCardUp() {
  auto up = [](const AdService* s) { return s && s->showing(); };
  return up(LocationInterstitialService::current()) || up(PreloadingInterstitialService::current()) ||
         up(RewardedVideoService::current());
}

}  // namespace engine
