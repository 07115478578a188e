#include "engine/data/Fields.h"

namespace engine {

void registerPhysicsTypes(TypeRegistry&) {}

}  // namespace engine
