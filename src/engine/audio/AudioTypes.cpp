#include "engine/data/Fields.h"

namespace engine {

void registerAudioTypes(TypeRegistry&) {}

}  // namespace engine
