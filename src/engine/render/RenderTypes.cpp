#include "engine/data/Fields.h"

namespace engine {

void registerRenderTypes(TypeRegistry&) {}

}  // namespace engine
