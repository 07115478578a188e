#pragma once
#include "engine/core/Component.h"
#include "engine/data/Fields.h"

namespace engine {

// The ears of the scene, on the main camera. While no live listener exists the
// whole output is silent; sources go on playing, unheard, and are heard again
// from where they are once a listener is back.
class AudioListener : public Component {
  QUIVER_COMPONENT(AudioListener)
 public:
  static void describe(TypeBuilder<AudioListener>&) {}
};

}  // namespace engine
