/*
 * Starts and stops one clip and tells from the clock whether it still sounds. Play notes the
 * unscaled start time, and isPlaying and time compare it with the present, without asking the
 * backend. Requests go on to the AudioSystem when the engine has one; without it the source keeps
 * the same state and counts.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
  t.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("loop", &AudioSource::loop)
      .field("playOnActivation", &AudioSource::playOnActivation)
      .state("playCount", &AudioSource::playCount_)
      .property<bool>("isPlaying", [](const AudioSource& s) { return s.isPlaying(); }, nullptr);
  t.op("Play", &AudioSource::Play).op("Stop", &AudioSource::Stop);
  t.check([](AudioSource& s) {
    return s.volume >= 0 && s.volume <= 1 ? std::string() : "volume must be between 0 and 1";
  });
}

void AudioSource::Play() {
  if (!isLive()) {
    Log::warning("AudioSource on " + object().path() + ": cannot play while disabled or inactive");
    return;
  }
  if (!clip) {
    Log::warning("AudioSource on " + object().path() + ": no clip to play");
    return;
  }
  playing_ = true;
  // Set on every successful Play, so playing again while the clip sounds restarts its timing too.
  startedAt_ = engine().time().unscaledTime;
  ++playCount_;
  if (auto* audio = engine().system<AudioSystem>()) audio->play(*this);
}

void AudioSource::Stop() {
  // Must be read before playing_ is cleared, since isPlaying would then be false. A clip that
  // already ended by itself thus sends no stop.
  const bool sounding = isPlaying();
  playing_ = false;
  if (!sounding) return;
  if (auto* audio = engine().system<AudioSystem>()) audio->stop(*this);
}

// playing_ stays true after a clip runs out; the clock decides. A 2 second clip started at 10 is
// playing at 11.5 and no longer at 12, unless it loops.
bool AudioSource::isPlaying() const {
  if (!playing_ || !clip) return false;
  return loop || engine().time().unscaledTime - startedAt_ < clip->length();
}

float AudioSource::time() const {
  if (!isPlaying()) return 0;
  const double t = engine().time().unscaledTime - startedAt_;
  // A loop wraps: 5 seconds into a 2 second clip gives 1. The length test avoids fmod by zero,
  // which gives NaN.
  return static_cast<float>(loop && clip->length() > 0 ? std::fmod(t, static_cast<double>(clip->length())) : t);
}

void AudioSource::setVolume(float v) {
  volume = std::clamp(v, 0.f, 1.f);
  // The system sends volume changes at the end of the frame.
}

void AudioSource::onEnable() {
  if (playOnActivation) Play();
}

void AudioSource::onDisable() { Stop(); }

// Stop keeps the voice reserved for this source; release gives it up for others.
void AudioSource::onDestroy() {
  if (auto* audio = engine().system<AudioSystem>()) audio->release(*this);
}

}  // namespace engine
