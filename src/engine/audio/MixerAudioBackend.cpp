#include "engine/audio/MixerAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Each voice's share of the mix: every effect clip peaks near full scale, so
// the loudest moment of a volley (a dozen hits and shots at once over the
// music) needs this room before the voices are summed; the limiter takes what
// still goes over.
constexpr float kVoiceHeadroom = 0.5f;

int mixerVolume(float volume) {
  return static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * kVoiceHeadroom * MIX_MAX_VOLUME));
}

}  // namespace

void MixerAudioBackend::limit(void* self, uint8_t* stream, int bytes) {
  auto* b = static_cast<MixerAudioBackend*>(self);
  b->limiter_.process(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / 4);
  b->peakIn_.store(b->limiter_.peakIn(), std::memory_order_relaxed);
  b->clippedOnArrival_.store(b->limiter_.clippedOnArrival(), std::memory_order_relaxed);
}

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::open(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = std::string("cannot start SDL audio: ") + SDL_GetError();
    return nullptr;
  }
  if (Mix_OpenAudio(SoundClip::kSampleRate, AUDIO_S16SYS, 2, 1024) != 0) {
    if (error) *error = std::string("cannot open the audio device: ") + Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::unique_ptr<MixerAudioBackend> b(new MixerAudioBackend());
  b->channels_ = Mix_AllocateChannels(16);
  Mix_SetPostMix(&MixerAudioBackend::limit, b.get());
#ifndef QUIVER_NO_THREADS
  b->worker_ = std::thread([m = b.get()] { m->makeSamples(); });
#endif
  SoundClip::setLoadWatcher([m = b.get()](const std::shared_ptr<const SoundClip>& clip) { m->prepare(clip); });
  return b;
}

MixerAudioBackend::~MixerAudioBackend() {
  SoundClip::setLoadWatcher(nullptr);
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    stopping_ = true;
    queue_.clear();
  }
  queued_.notify_all();
#ifndef QUIVER_NO_THREADS
  worker_.join();  // after the clip it is making, if any
#endif
  Mix_HaltChannel(-1);
  Mix_SetPostMix(nullptr, nullptr);
  // For a look at the mix's levels (scripts/mix-peaks reads it with --verbose).
  Log::info("audio: the voices' sum peaked at " + std::to_string(limiter_.peakIn()) + " of 32767; " +
            std::to_string(limiter_.clippedOnArrival()) + " of " + std::to_string(limiter_.frames()) +
            " frames reached full scale before the limiter, which turned " +
            std::to_string(limiter_.limitedFrames()) + " down");
  for (auto& [_, entry] : chunks_)
    if (entry.second) Mix_FreeChunk(entry.second);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudioBackend::prepare(std::shared_ptr<const SoundClip> clip) {
  if (!clip || clip->ready()) return;
#ifdef QUIVER_NO_THREADS
  return;  // no worker: the first play makes the clip
#endif
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (stopping_) return;
    queue_.push_back(std::move(clip));
  }
  queued_.notify_one();
}

void MixerAudioBackend::makeSamples() {
  for (;;) {
    std::shared_ptr<const SoundClip> clip;
    {
      std::unique_lock<std::mutex> lock(queueMutex_);
      queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping wins over a queue that still has clips, so shutdown waits for one clip at most.
      if (stopping_) return;
      clip = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs outside the lock, so prepare() can queue more clips during a long synthesis.
    clip->prepare();
  }
}

Mix_Chunk* MixerAudioBackend::chunkFor(const std::shared_ptr<const SoundClip>& clip) {
  if (auto it = chunks_.find(clip.get()); it != chunks_.end()) return it->second.second;
  // The mixer converts a WAV image to the device's format on load. A clip the
  // worker has not made yet is made here (the worker's own, waited for).
  const std::vector<uint8_t> wav = clip->wavBytes();
  Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
  if (!chunk) Log::warning("sound \"" + clip->name() + "\" cannot be loaded by the mixer: " + Mix_GetError());
  chunks_[clip.get()] = {clip, chunk};  // a failure too, so it is told once
  return chunk;
}

void MixerAudioBackend::play(int voice, const std::shared_ptr<const SoundClip>& clip, float volume, bool loop,
                             const SceneObject&) {
  if (voice < 0 || !clip) return;
  if (voice >= channels_) channels_ = Mix_AllocateChannels(std::max(voice + 1, channels_ * 2));
  Mix_Chunk* chunk = chunkFor(clip);
  if (!chunk) return;
  Mix_HaltChannel(voice);
  Mix_Volume(voice, mixerVolume(volume));
  if (Mix_PlayChannelTimed(voice, chunk, loop ? -1 : 0, -1) < 0)
    Log::warning("sound \"" + clip->name() + "\" cannot be played: " + Mix_GetError());
}

void MixerAudioBackend::stop(int voice) {
  if (voice >= 0 && voice < channels_) Mix_HaltChannel(voice);
}

void MixerAudioBackend::setVolume(int voice, float volume) {
  if (voice >= 0 && voice < channels_)
    Mix_Volume(voice, mixerVolume(volume));
}

bool MixerAudioBackend::sounding(int voice) const {
  return voice >= 0 && voice < channels_ && Mix_Playing(voice) != 0;
}

}  // namespace engine
