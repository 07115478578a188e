/*
 * Maps sources to numbered backend voices and sends the backend just the changes it needs to hear.
 * AudioSource calls play, stop and release, while endFrame and componentChanged keep the volumes
 * in step with the listener. Each voice remembers the volume last sent, and syncVolumes compares
 * against it.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"

namespace engine {

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {
  if (!backend_) backend_ = std::make_unique<RecordingAudioBackend>();
  // Without an engine the system starts inaudible, and endFrame looks for a listener later.
  if (Engine::exists()) refreshListener(Engine::current());
}

int AudioSystem::voiceOf(const AudioSource& source) const {
  for (size_t i = 0; i < voices_.size(); ++i)
    if (voices_[i].owner.get() == &source) return static_cast<int>(i);
  return -1;
}

// Prefers the source's own voice, then a free one, then a new one. voices_ never shrinks, so an
// index stays valid as the backend's voice number.
int AudioSystem::voiceFor(AudioSource& source) {
  if (int v = voiceOf(source); v >= 0) return v;
  for (size_t i = 0; i < voices_.size(); ++i)
    if (!voices_[i].owner) {
      voices_[i] = Voice{&source};
      return static_cast<int>(i);
    }
  voices_.push_back(Voice{&source});
  return static_cast<int>(voices_.size()) - 1;
}

float AudioSystem::heardVolume(const AudioSource& source) const {
  return audible_ ? std::clamp(source.volume, 0.f, 1.f) : 0.f;
}

void AudioSystem::play(AudioSource& source) {
  if (!source.clip) return;
  const int v = voiceFor(source);
  // Taken after voiceFor, which may grow the vector and move its elements.
  Voice& voice = voices_[v];
  voice.playing = true;
  voice.sentVolume = heardVolume(source);
  backend_->play(v, source.clip.asset, voice.sentVolume, source.loop, source.object());
}

void AudioSystem::stop(AudioSource& source) {
  const int v = voiceOf(source);
  if (v < 0 || !voices_[v].playing) return;
  voices_[v].playing = false;
  backend_->stop(v);
}

// Unlike stop, this clears the owner, so voiceFor can hand the voice to another source.
void AudioSystem::release(AudioSource& source) {
  const int v = voiceOf(source);
  if (v < 0) return;
  if (voices_[v].playing) backend_->stop(v);
  voices_[v] = Voice{};
}

void AudioSystem::refreshListener(Engine& engine) {
  bool any = false;
  for (AudioListener* l : engine.activeComponents<AudioListener>())
    if (l->isLive()) {
      any = true;
      break;
    }
  if (any == audible_) return;
  audible_ = any;
  // Sent at once rather than at the end of the frame: a source at 0.5 drops to 0 when the last
  // live listener goes, and returns to 0.5 with the next.
  syncVolumes();
}

void AudioSystem::syncVolumes() {
  for (size_t i = 0; i < voices_.size(); ++i) {
    Voice& voice = voices_[i];
    AudioSource* s = voice.owner.get();
    if (!s || !voice.playing) continue;
    if (!s->isPlaying()) {
      voice.playing = false;  // the clip ended by itself
      continue;
    }
    // Several volume changes within a frame end up as one message with the last value, or none if
    // it is back where it was.
    const float want = heardVolume(*s);
    if (want != voice.sentVolume) {
      voice.sentVolume = want;
      backend_->setVolume(static_cast<int>(i), want);
    }
  }
}

void AudioSystem::componentChanged(Engine& engine, Component& component) {
  // Lets a listener that changes take effect before the frame ends; other component types are
  // ignored.
  if (componentCast<AudioListener>(&component)) refreshListener(engine);
}

void AudioSystem::endFrame(Engine& engine) {
  // Voices of sources that are gone are free again.
  for (Voice& v : voices_)
    if (!v.owner && v.playing) v = Voice{};
  // The listener comes first so that syncVolumes works with the current audible_.
  refreshListener(engine);
  syncVolumes();
}

}  // namespace engine
