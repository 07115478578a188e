#include <gtest/gtest.h>

#include <cstdlib>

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
