#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Handle.h"
#include "engine/core/System.h"

namespace engine {

class AudioSource;

// Gives each audio source its own voice on the backend, and keeps what the
// backend hears in step with the scene: every voice's volume is its source's
// volume while a live AudioListener exists, and 0 while none does.
class AudioSystem : public System {
 public:
  // Without a backend, a recording one is used.
  explicit AudioSystem(std::unique_ptr<AudioBackend> backend = nullptr);

  AudioBackend& backend() { return *backend_; }
  template <class B>
  B* backendAs() {
    return dynamic_cast<B*>(backend_.get());
  }
  // A live listener exists.
  bool audible() const { return audible_; }

  // Used by AudioSource.
  void play(AudioSource& source);
  void stop(AudioSource& source);
  void release(AudioSource& source);
  // The voice a source has (-1: none yet).
  int voiceOf(const AudioSource& source) const;

  void componentChanged(Engine& engine, Component& component) override;
  void endFrame(Engine& engine) override;

 private:
  struct Voice {
    Handle<AudioSource> owner;  // empty: free
    float sentVolume = 0;
    bool playing = false;
  };
  int voiceFor(AudioSource& source);
  float heardVolume(const AudioSource& source) const;
  void refreshListener(Engine& engine);
  void syncVolumes();

  std::unique_ptr<AudioBackend> backend_;
  std::vector<Voice> voices_;
  bool audible_ = false;
};

}  // namespace engine
