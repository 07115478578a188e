#pragma once
// A sound, synthesised once when it is loaded from assets/sounds/*.json. There
// are no sound files: every clip is layers of waveforms with envelopes, pitch
// sweeps, note sequences and filters (format: docs/engine/audio.md).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/Fields.h"

namespace engine {

class SoundClip {
 public:
  static constexpr const char* kAssetFolder = "sounds";
  static constexpr int kSampleRate = 44100;

  // Parses and synthesises a definition; null with `error` ("layers/0/wave: ...")
  // when the data is malformed.
  static std::shared_ptr<SoundClip> fromJson(const std::string& name, const Json& definition, std::string& error);
  // Where synthesised clips are kept between runs ("" : nowhere, the default).
  // A clip is found there by a hash of its definition, so an edited definition
  // is synthesised again; a file that does not read back whole is ignored and
  // written anew.
  static void setCacheFolder(std::string folder);
  static const std::string& cacheFolder();
  // The cache file a definition's samples are kept in ("" without a folder).
  static std::string cachePath(const Json& definition);
  // A clip from ready-made mono samples (tests, generated sounds).
  static std::shared_ptr<SoundClip> fromSamples(std::string name, std::vector<int16_t> samples);

  const std::string& name() const { return name_; }
  // Mono, 16-bit signed, kSampleRate samples per second.
  const std::vector<int16_t>& samples() const { return samples_; }
  float length() const { return static_cast<float>(samples_.size()) / kSampleRate; }
  // Peak and root-mean-square level, 0..1.
  float peak() const;
  float rms() const;
  // The clip as a complete RIFF/WAVE file image (what the mixer loads; also for
  // listening to a clip outside the game).
  std::vector<uint8_t> wavBytes() const;
  bool writeWav(const std::string& path) const;

 private:
  std::string name_;
  std::vector<int16_t> samples_;
};

}  // namespace engine
