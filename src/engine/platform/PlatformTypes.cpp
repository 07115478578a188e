/*
 * Passes platform type registration on to the ad services' types.
 */
#include "engine/data/Fields.h"
#include "engine/platform/Ads.h"

namespace engine {

void registerPlatformTypes(TypeRegistry& r) { registerAdTypes(r); }

}  // namespace engine
