// Every engine module registers its own component types; this runs them all.
#include "engine/data/Fields.h"

namespace engine {

void registerDataTypes(TypeRegistry&);
void registerPhysicsTypes(TypeRegistry&);
void registerRenderTypes(TypeRegistry&);
void registerAudioTypes(TypeRegistry&);
void registerAnimTypes(TypeRegistry&);
void registerPlatformTypes(TypeRegistry&);

void registerEngineTypes() {
  TypeRegistry& r = TypeRegistry::instance();
  registerDataTypes(r);
  registerPhysicsTypes(r);
  registerRenderTypes(r);
  registerAudioTypes(r);
  registerAnimTypes(r);
  registerPlatformTypes(r);
}

}  // namespace engine
