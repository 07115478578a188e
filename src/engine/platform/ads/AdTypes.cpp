/*
 * Adds the three ad service components to the engine's type registry.
 */
#include "engine/platform/Ads.h"

namespace engine {

void registerAdTypes(TypeRegistry& r) {
  r.add<LocationInterstitialService>();
  r.add<PreloadingInterstitialService>();
  r.add<RewardedVideoService>();
}

}  // namespace engine
