#include "game/GameTypes.h"

#include "engine/data/Fields.h"

namespace game {

void registerGameTypes() {
  [[maybe_unused]] engine::TypeRegistry& r = engine::TypeRegistry::instance();
}

}  // namespace game
