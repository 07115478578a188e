/*
 * Makes sound clips loadable from their asset folder and adds the two audio types to the registry.
 */
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/data/Assets.h"

namespace engine {

void registerAudioTypes(TypeRegistry& r) {
  Assets::registerParser(SoundClip::kAssetFolder, &Assets::parseAs<SoundClip>);
  r.add<AudioSource>();
  r.add<AudioListener>();
}

}  // namespace engine
