/*
 * Plays sound clips through SDL_mixer, which is opened at run time and reached through a table of
 * function pointers. Opening fills that table, starts the audio device, then starts a worker
 * thread and hooks clip loading so that new clips flow into its queue. A play turns the clip into
 * a mixer chunk on first use, keeps it, and starts it on the channel with the voice's number. Only
 * the queue and the stop flag are shared with the worker, under one mutex; the chunk map and the
 * channel count are used without a lock, so the worker must not touch them.
 */
#include "engine/audio/MixerAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "engine/core/Log.h"

namespace engine {

namespace {

// SDL_mixer, and the decoders it brings with it (FluidSynth, GLib, JACK,
// libmodplug and more), are loaded when the mixer is first opened, not at the
// program's start: runs without sound (headless, offscreen, tests) never map
// and link them.
struct MixerCalls {
  decltype(&Mix_OpenAudio) openAudio = nullptr;
  decltype(&Mix_CloseAudio) closeAudio = nullptr;
  decltype(&Mix_AllocateChannels) allocateChannels = nullptr;
  decltype(&Mix_LoadWAV_RW) loadWavRw = nullptr;
  decltype(&Mix_FreeChunk) freeChunk = nullptr;
  decltype(&Mix_PlayChannelTimed) playChannelTimed = nullptr;
  decltype(&Mix_HaltChannel) haltChannel = nullptr;
  decltype(&Mix_Volume) volume = nullptr;
  decltype(&Mix_Playing) playing = nullptr;
};

MixerCalls gMixer;

// Loads the library once; the reason when it cannot be had.
const std::string& loadMixer() {
  // The static runs this once and keeps its result, so a failed load is not tried again and later
  // calls return the same reason.
  static const std::string error = [] {
    constexpr const char* kLibrary = "libSDL2_mixer-2.0.so.0";
    void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* why = dlerror();
      return std::string("cannot load ") + kLibrary + (why ? std::string(": ") + why : std::string());
    }
    MixerCalls m;
    std::string missing;
    // Gathers the name of each symbol that is not found, so one message lists them all; gMixer is
    // filled only when none is missing.
    auto take = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      if (!fn) missing += missing.empty() ? name : std::string(", ") + name;
    };
    take(m.openAudio, "Mix_OpenAudio");
    take(m.closeAudio, "Mix_CloseAudio");
    take(m.allocateChannels, "Mix_AllocateChannels");
    take(m.loadWavRw, "Mix_LoadWAV_RW");
    take(m.freeChunk, "Mix_FreeChunk");
    take(m.playChannelTimed, "Mix_PlayChannelTimed");
    take(m.haltChannel, "Mix_HaltChannel");
    take(m.volume, "Mix_Volume");
    take(m.playing, "Mix_Playing");
    if (!missing.empty()) return std::string(kLibrary) + " lacks " + missing;
    gMixer = m;  // kept loaded for the rest of the run
    return std::string();
  }();
  return error;
}

}  // namespace

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::open(std::string* error) {
  if (const std::string& why = loadMixer(); !why.empty()) {
    if (error) *error = why;
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = std::string("cannot start SDL audio: ") + SDL_GetError();
    return nullptr;
  }
  if (gMixer.openAudio(SoundClip::kSampleRate, AUDIO_S16SYS, 2, 1024) != 0) {
    if (error) *error = std::string("cannot open the audio device: ") + Mix_GetError();
    // Balances the SDL_InitSubSystem above, since no backend will exist whose destructor could do
    // it.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::unique_ptr<MixerAudioBackend> b(new MixerAudioBackend());
  b->channels_ = gMixer.allocateChannels(16);
  b->worker_ = std::thread([m = b.get()] { m->makeSamples(); });
  // The watcher holds a bare pointer to the backend, so the destructor has to remove it before
  // anything else goes.
  SoundClip::setLoadWatcher([m = b.get()](const std::shared_ptr<const SoundClip>& clip) { m->prepare(clip); });
  return b;
}

MixerAudioBackend::~MixerAudioBackend() {
  // Waits for a watcher call in progress, because fromJson() holds the same mutex while calling;
  // after this no new clip arrives from loading.
  SoundClip::setLoadWatcher(nullptr);
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    stopping_ = true;
    // Clips still queued are dropped, not lost: their samples are made when first asked for.
    queue_.clear();
  }
  queued_.notify_all();
  worker_.join();  // after the clip it is making, if any
  // Channels stop before their chunks are freed, and the chunks go before the mixer that made them
  // is closed.
  gMixer.haltChannel(-1);
  for (auto& [_, entry] : chunks_)
    if (entry.second) gMixer.freeChunk(entry.second);
  gMixer.closeAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudioBackend::prepare(std::shared_ptr<const SoundClip> clip) {
  if (!clip || clip->ready()) return;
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
  // The last argument makes the mixer close the SDL_RWops itself. `wav` need only live until this
  // call returns, as the chunk has its own converted buffer.
  Mix_Chunk* chunk = gMixer.loadWavRw(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
  if (!chunk) Log::warning("sound \"" + clip->name() + "\" cannot be loaded by the mixer: " + Mix_GetError());
  chunks_[clip.get()] = {clip, chunk};  // a failure too, so it is told once
  return chunk;
}

void MixerAudioBackend::play(int voice, const std::shared_ptr<const SoundClip>& clip, float volume, bool loop,
                             const SceneObject&) {
  if (voice < 0 || !clip) return;
  // At least doubles the count, so rising voice numbers seldom reallocate: voice 16 with 16
  // channels asks for max(17, 32) = 32.
  if (voice >= channels_) channels_ = gMixer.allocateChannels(std::max(voice + 1, channels_ * 2));
  Mix_Chunk* chunk = chunkFor(clip);
  if (!chunk) return;
  gMixer.haltChannel(voice);
  // Set before the start so the first samples already have the right level; a volume of 0.5
  // becomes 64 of 128.
  gMixer.volume(voice, static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME)));
  if (gMixer.playChannelTimed(voice, chunk, loop ? -1 : 0, -1) < 0)
    Log::warning("sound \"" + clip->name() + "\" cannot be played: " + Mix_GetError());
}

void MixerAudioBackend::stop(int voice) {
  // The lower bound matters: SDL_mixer takes channel -1 to mean all channels, so a negative voice
  // would silence everything.
  if (voice >= 0 && voice < channels_) gMixer.haltChannel(voice);
}

void MixerAudioBackend::setVolume(int voice, float volume) {
  if (voice >= 0 && voice < channels_)
    gMixer.volume(voice, static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME)));
}

bool MixerAudioBackend::sounding(int voice) const {
  return voice >= 0 && voice < channels_ && gMixer.playing(voice) != 0;
}

}  // namespace engine
