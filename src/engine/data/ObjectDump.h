#pragma once
// Scene objects as the state dump shows them (docs/state-dump.md): each with
// its pose and every registered field of its components, in the scene data's
// value forms, rounded so that runs with the same inputs dump the same text.
#include "engine/core/Engine.h"
#include "engine/data/Fields.h"

namespace engine {

// Every live object, depth first in sibling order.
Json dumpObjects(const Engine& engine);
Json dumpObject(const SceneObject& object);

}  // namespace engine
