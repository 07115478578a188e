/*
 * Records audio requests as events instead of sounding them. play, stop and setVolume each build
 * an event and hand it to push, which adds the frame and, where missing, the source. For that,
 * voiceSources_ remembers the object path that last played on each voice.
 */
#include "engine/audio/AudioBackend.h"

#include "engine/core/Engine.h"

namespace engine {

void RecordingAudioBackend::push(Event e) {
  // Frame 0 also stands for requests made while no engine exists.
  e.frame = Engine::exists() ? Engine::current().time().frameCount : 0;
  if (e.voice >= 0 && static_cast<size_t>(e.voice) < voiceSources_.size() && e.source.empty())
    e.source = voiceSources_[e.voice];
  // Drops the older half in one go: at 100000 events the first 50000 leave. Erasing one per push
  // would shift the whole vector each time.
  if (events_.size() >= kMaxEvents) events_.erase(events_.begin(), events_.begin() + kMaxEvents / 2);
  events_.push_back(std::move(e));
}

void RecordingAudioBackend::play(int voice, const std::shared_ptr<const SoundClip>& clip, float volume, bool loop,
                                 const SceneObject& object) {
  const std::string source = object.path();
  // Must come before push, which looks the voice up. A negative voice is recorded but has no
  // remembered source.
  if (voice >= 0 && static_cast<size_t>(voice) >= voiceSources_.size()) voiceSources_.resize(voice + 1);
  if (voice >= 0) voiceSources_[voice] = source;
  push(Event{0, "play", voice, source, clip ? clip->name() : "", volume, loop});
}

void RecordingAudioBackend::stop(int voice) { push(Event{0, "stop", voice, "", "", 0, false}); }

void RecordingAudioBackend::setVolume(int voice, float volume) {
  push(Event{0, "volume", voice, "", "", volume, false});
}

// Returns copies, oldest first, which stay valid when events_ is trimmed or cleared.
std::vector<RecordingAudioBackend::Event> RecordingAudioBackend::eventsOf(const std::string& kind,
                                                                          const std::string& source) const {
  std::vector<Event> out;
  for (auto& e : events_)
    if (e.kind == kind && (source.empty() || e.source == source)) out.push_back(e);
  return out;
}

}  // namespace engine
