#pragma once
// A sound from assets/sounds/*.json. There are no sound files: every clip is
// layers of waveforms with envelopes, pitch sweeps, note sequences and filters
// (format: docs/engine/audio.md). A definition is checked when it is loaded;
// its samples are synthesised once, when something first asks for them,
// from whichever thread asks first (all of the game's clips take about 60 ms:
// nothing is kept on disk between runs).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/data/Fields.h"

namespace engine {

class SoundClip {
 public:
  static constexpr const char* kAssetFolder = "sounds";
  static constexpr int kSampleRate = 44100;

  // Parses and checks a definition; null with `error` ("layers/0/wave: ...")
  // when the data is malformed. Nothing is synthesised yet.
  static std::shared_ptr<SoundClip> fromJson(const std::string& name, const Json& definition, std::string& error);
  // Told of every clip fromJson makes, while set (null: nobody). The mixer
  // backend uses it to start making each loaded clip's samples at once.
  using LoadWatcher = std::function<void(const std::shared_ptr<const SoundClip>&)>;
  static void setLoadWatcher(LoadWatcher watcher);
  // A clip from ready-made mono samples (tests, generated sounds).
  static std::shared_ptr<SoundClip> fromSamples(std::string name, std::vector<int16_t> samples);

  SoundClip();
  ~SoundClip();
  SoundClip(const SoundClip&) = delete;
  SoundClip& operator=(const SoundClip&) = delete;

  const std::string& name() const { return name_; }
  // Mono, 16-bit signed, kSampleRate samples per second. The first call makes
  // them (another thread's call meanwhile waits for that one); safe from any thread.
  const std::vector<int16_t>& samples() const;
  // Known from the definition: asking makes no samples.
  size_t sampleCount() const { return sampleCount_; }
  float length() const { return static_cast<float>(sampleCount_) / kSampleRate; }
  // The samples are made.
  bool ready() const { return ready_.load(std::memory_order_acquire); }
  // Makes the samples now, as samples() does; it logs nothing. For a worker thread.
  void prepare() const;
  // Syntheses run in this process.
  static uint64_t synthesisCount();
  // Peak and root-mean-square level, 0..1.
  float peak() const;
  float rms() const;
  // The clip as a complete RIFF/WAVE file image (what the mixer loads; also for
  // listening to a clip outside the game).
  std::vector<uint8_t> wavBytes() const;
  bool writeWav(const std::string& path) const;

 private:
  struct Recipe;
  static std::vector<int16_t> synthesise(const Recipe& recipe, size_t count);
  void make() const;

  std::string name_;
  size_t sampleCount_ = 0;
  mutable std::once_flag made_;
  mutable std::atomic<bool> ready_{false};
  mutable std::unique_ptr<Recipe> recipe_;  // until the samples are made
  mutable std::vector<int16_t> samples_;
};

}  // namespace engine
