#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "EngineFixture.h"
#include "engine/audio/MixerAudioBackend.h"
#include "engine/core/Engine.h"

using namespace engine;

// The real mixer on SDL's dummy audio driver: channels exist and sound.
TEST(MixerBackend, PlaysRestartsAndStopsOnItsOwnChannel) {
  // Never a real device: a test must not make noise on a developer's machine.
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  auto mixer = MixerAudioBackend::open(&error);
  if (!mixer) GTEST_SKIP() << "no audio device: " << error;
  auto clip = SoundClip::fromSamples("tone", std::vector<int16_t>(SoundClip::kSampleRate, 4000));
  Engine engine;
  const SceneObject& a = *engine.createObject("A", nullptr);
  const SceneObject& b = *engine.createObject("B", nullptr);

  mixer->play(3, clip, 0.5f, false, a);
  EXPECT_TRUE(mixer->sounding(3));
  EXPECT_FALSE(mixer->sounding(2));
  mixer->play(3, clip, 0.5f, false, a);  // a restart keeps one channel busy
  EXPECT_TRUE(mixer->sounding(3));
  mixer->stop(3);
  EXPECT_FALSE(mixer->sounding(3));

  // More voices than channels: the mixer grows.
  mixer->play(40, clip, 1.f, true, b);
  EXPECT_GT(mixer->channels(), 40);
  EXPECT_TRUE(mixer->sounding(40));
  mixer->setVolume(40, 0.f);  // silent, still sounding
  EXPECT_TRUE(mixer->sounding(40));
}

namespace {

class MixerWorker : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    mixer = MixerAudioBackend::open(&error);
    if (!mixer) GTEST_SKIP() << "no audio device: " << error;
  }
  static std::shared_ptr<SoundClip> load(const std::string& note) {
    std::string error;
    auto clip = SoundClip::fromJson(note, Json::parse(R"({"layers": [{"wave": "triangle", "note": ")" + note +
                                                      R"(", "duration": 0.3}], "echo": {"delay": 0.1}})"),
                                    error);
    EXPECT_TRUE(clip) << error;
    return clip;
  }
  // The worker has made the clip (a generous bound: a stuck worker fails, a slow one does not).
  static bool becomesReady(const SoundClip& clip) {
    for (int i = 0; i < 60000 && !clip.ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return clip.ready();
  }
  std::unique_ptr<MixerAudioBackend> mixer;
};

TEST_F(MixerWorker, ClipsLoadedWhileItIsOpenAreMadeOnItsThreadOnceEach) {
  const uint64_t before = SoundClip::synthesisCount();
  auto first = load("A4");
  EXPECT_TRUE(becomesReady(*first)) << "nobody asked for its samples: the worker made them";

  // Clips played as soon as they are loaded sound at once, whoever makes them.
  std::vector<std::shared_ptr<SoundClip>> clips;
  for (const char* note : {"C4", "D4", "E4", "F4", "G4", "B4"}) clips.push_back(load(note));
  const SceneObject& source = *engine().createObject("S", nullptr);
  mixer->play(0, clips.back(), 1.f, false, source);
  EXPECT_TRUE(clips.back()->ready());
  EXPECT_TRUE(mixer->sounding(0));

  // Closing with clips still queued leaves them to whoever asks later.
  mixer.reset();
  for (auto& c : clips) EXPECT_EQ(c->samples().size(), c->sampleCount()) << c->name();
  EXPECT_EQ(SoundClip::synthesisCount(), before + 1 + clips.size()) << "every clip made exactly once";
  const uint64_t closed = SoundClip::synthesisCount();
  auto later = load("A5");
  EXPECT_FALSE(later->ready());
  EXPECT_EQ(SoundClip::synthesisCount(), closed) << "a closed mixer takes no more clips";
}

}  // namespace
