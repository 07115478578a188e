/*
 * Registers the parser for sprite assets and the camera, sprite, line and particle components,
 * then passes the same registry to the UI's registration when QUIVER_HAVE_UI is defined.
 */
#include "engine/data/Assets.h"
#include "engine/data/Fields.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {

#ifdef QUIVER_HAVE_UI
void registerUiTypes(TypeRegistry&);
#endif

void registerRenderTypes(TypeRegistry& r) {
  Assets::registerParser(Sprite::kAssetFolder, &Assets::parseAs<Sprite>);
  r.add<Camera>();
  r.add<SpriteRenderer>();
  r.add<LineRenderer>();
  r.add<ParticleSystem>();
#ifdef QUIVER_HAVE_UI
  registerUiTypes(r);
#endif
}

}  // namespace engine
