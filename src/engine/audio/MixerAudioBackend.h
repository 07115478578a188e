#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/MixLimiter.h"
#include "engine/audio/SoundClip.h"

struct Mix_Chunk;

namespace engine {

// SDL_mixer output: one mixer channel per voice (channels are added as voices
// appear); a play halts the channel and starts it again. While it is open, each
// clip loaded from data is queued at load for a worker thread that makes its
// samples, so loading does not wait for synthesis; a play of a clip the worker
// has not made yet makes it there and then (or waits for the worker if it is on
// that very clip), so a play waits for its own clip only. Built without threads
// (the browser), there is no worker: a clip is made at its first play. Voices
// are mixed with headroom and the sum goes through a MixLimiter, so overlapping
// sounds never clip.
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
  // Queues a clip for the worker (done for every clip loaded while the backend is open).
  void prepare(std::shared_ptr<const SoundClip> clip);
  // The loudest sample of the voices' sum so far, before the limiter, and how
  // many frames of it were at full scale already.
  int peakBeforeLimiter() const { return peakIn_.load(std::memory_order_relaxed); }
  uint64_t framesClippedBeforeLimiter() const { return clippedOnArrival_.load(std::memory_order_relaxed); }

 private:
  MixerAudioBackend() = default;
  Mix_Chunk* chunkFor(const std::shared_ptr<const SoundClip>& clip);
  void makeSamples();
  static void limit(void* self, uint8_t* stream, int bytes);  // on the audio thread
  int channels_ = 0;
  // Chunks live as long as the backend; the clip is kept so its address stays unique.
  std::map<const SoundClip*, std::pair<std::shared_ptr<const SoundClip>, Mix_Chunk*>> chunks_;

  std::mutex queueMutex_;
  std::condition_variable queued_;
  std::deque<std::shared_ptr<const SoundClip>> queue_;
  bool stopping_ = false;
  MixLimiter limiter_{SoundClip::kSampleRate};  // the audio thread's only
  std::atomic<int> peakIn_{0};
  std::atomic<uint64_t> clippedOnArrival_{0};
#ifndef QUIVER_NO_THREADS
  std::thread worker_;  // last: started once the rest exists, joined first
#endif
};

}  // namespace engine
