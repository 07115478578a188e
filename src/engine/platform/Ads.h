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

}  // namespace engine
