#pragma once
// Where the audio system's sounds go: SDL_mixer in a real run, a recorder in
// tests and headless runs. A voice is one source's own channel.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/SoundClip.h"

namespace engine {

class SceneObject;

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual const char* name() const = 0;
  // Starts `clip` on `voice` from its beginning, cutting off whatever it played.
  // `source` is the playing object (for records and messages); a backend that
  // wants its name asks for it, so a play makes no string where none is kept.
  virtual void play(int voice, const std::shared_ptr<const SoundClip>& clip, float volume, bool loop,
                    const SceneObject& source) = 0;
  virtual void stop(int voice) = 0;
  virtual void setVolume(int voice, float volume) = 0;
};

// Keeps every request, stamped with the engine's frame, and plays nothing.
class RecordingAudioBackend : public AudioBackend {
 public:
  struct Event {
    uint64_t frame = 0;
    std::string kind;  // "play", "stop", "volume"
    int voice = 0;
    std::string source;  // the source's object path
    std::string clip;    // play only
    float volume = 0;    // play and volume
    bool loop = false;   // play only
  };
  // A long headless run keeps only the latest events beyond this many.
  static constexpr size_t kMaxEvents = 100000;

  const char* name() const override { return "recording"; }
  void play(int voice, const std::shared_ptr<const SoundClip>& clip, float volume, bool loop,
            const SceneObject& source) override;
  void stop(int voice) override;
  void setVolume(int voice, float volume) override;

  const std::vector<Event>& events() const { return events_; }
  // Events of one kind (and one source path, when given).
  std::vector<Event> eventsOf(const std::string& kind, const std::string& source = "") const;
  void clear() { events_.clear(); }

 private:
  void push(Event e);
  std::vector<Event> events_;
  std::vector<std::string> voiceSources_;
};

}  // namespace engine
