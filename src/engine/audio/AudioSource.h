#pragma once
#include <string>

#include "engine/audio/SoundClip.h"
#include "engine/core/Component.h"
#include "engine/data/Fields.h"

namespace engine {

// Plays one clip at a time on its own mixer channel. Play() while the clip still
// sounds starts it again from the beginning. With playOnActivation it plays each
// time its object becomes active in the hierarchy (or it is enabled); going
// inactive or disabled stops it. Clips play on real time: they go on at time
// scale 0.
class AudioSource : public Component {
  QUIVER_COMPONENT(AudioSource)
 public:
  AssetRef<SoundClip> clip;
  float volume = 1.f;  // 0..1
  bool loop = false;
  bool playOnActivation = false;

  static void describe(TypeBuilder<AudioSource>& t);

  void Play();
  void Stop();
  // Sounding (heard or not): from a play until the clip ends, or until Stop for a loop.
  bool isPlaying() const;
  // Plays started in this source's life.
  int playCount() const { return playCount_; }
  void setClip(AssetRef<SoundClip> c) { clip = std::move(c); }
  void setVolume(float v);
  // Seconds since the current play started (0 when not playing).
  float time() const;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  bool playing_ = false;
  double startedAt_ = 0;  // unscaled time of the last play
  int playCount_ = 0;
};

}  // namespace engine
