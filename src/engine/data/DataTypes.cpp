/*
 * Defines a registration hook that adds no types to the registry.
 */
#include "engine/data/Fields.h"

namespace engine {

void registerDataTypes(TypeRegistry&) {}

}  // namespace engine
