#include "engine/data/Fields.h"

namespace engine {

void registerAnimTypes(TypeRegistry&) {}

}  // namespace engine
