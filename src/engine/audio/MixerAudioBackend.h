#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;

namespace engine {

// SDL_mixer output: one mixer channel per voice (channels are added as voices
// appear); a play halts the channel and starts it again.
class MixerAudioBackend : public AudioBackend {
 public:
  // Opens the audio device (44.1 kHz stereo); null with `error` when there is none.
  static std::unique_ptr<MixerAudioBackend> open(std::string* error = nullptr);
  ~MixerAudioBackend() override;

  const char* name() const override { return "mixer"; }
  void play(int voice, const std::shared_ptr<const SoundClip>& clip, float volume, bool loop,
            const SceneObject& source) override;
  void stop(int voice) override;
  void setVolume(int voice, float volume) override;
  // Whether the mixer is sounding that voice right now.
  bool sounding(int voice) const;
  int channels() const { return channels_; }

 private:
  MixerAudioBackend() = default;
  Mix_Chunk* chunkFor(const std::shared_ptr<const SoundClip>& clip);
  int channels_ = 0;
  // Chunks live as long as the backend; the clip is kept so its address stays unique.
  std::map<const SoundClip*, std::pair<std::shared_ptr<const SoundClip>, Mix_Chunk*>> chunks_;
};

}  // namespace engine
