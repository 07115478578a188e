#include "engine/data/Fields.h"

namespace engine {

void registerPlatformTypes(TypeRegistry&) {}

}  // namespace engine
