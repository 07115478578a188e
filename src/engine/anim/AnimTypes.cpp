/*
 * Registers the animation module's types: the parser for controller assets and the Animator
 * component.
 */
#include "engine/anim/Animator.h"
#include "engine/data/Assets.h"

namespace engine {

void registerAnimTypes(TypeRegistry& r) {
  Assets::registerParser(AnimatorController::kAssetFolder, &Assets::parseAs<AnimatorController>);
  r.add<Animator>();
}

}  // namespace engine
