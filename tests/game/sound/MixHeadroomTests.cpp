// The game scene's sounds through the real mixer on SDL's disk audio driver,
// whose output is read back sample by sample: the loudest moment the game can
// make stays below full scale, and one sound alone is still clearly heard.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "app/Modules.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/MixLimiter.h"
#include "engine/audio/MixerAudioBackend.h"
#include "engine/input/InputSystem.h"
#include "engine/store/PersistentStore.h"
#include "game/menus/GameManager.h"
#include "game/sound/SoundManager.h"

using namespace engine;
using game::SoundManager;

namespace {

class MixOnDisk : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    // Never a real device: the disk driver writes what it would have played.
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    std::string error;
    auto opened = MixerAudioBackend::open(&error);
    if (!opened) GTEST_SKIP() << "no disk audio: " << error;
    mixer = opened.get();
    app::registerAllTypes();
    engine().setScreenSize(1920, 1080);
    engine().addSystem(std::make_unique<InputSystem>());
    app::Backend backend;
    backend.audio = [&opened] { return std::unique_ptr<AudioBackend>(std::move(opened)); };
    app::addModuleSystems(engine(), backend);
    PersistentStore::current().set("Howplay", 1);
    ASSERT_EQ(loadScene("scene1"), "");
    step();
  }
  void TearDown() override {
    engine_.reset();  // closes the device
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::filesystem::remove(file);
  }
  static void wait(float seconds) { std::this_thread::sleep_for(std::chrono::duration<float>(seconds)); }
  // The samples the driver has written so far (it writes at the device's pace).
  std::vector<int16_t> written() const {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out(bytes.size() / 2);
    std::copy_n(bytes.data(), out.size() * 2, reinterpret_cast<char*>(out.data()));
    return out;
  }
  static int peak(const std::vector<int16_t>& s, size_t from, size_t to) {
    int p = 0;
    for (size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::abs(int(s[i])));
    return p;
  }

  const std::string file = (std::filesystem::temp_directory_path() /
                            ("quiver-mix-" + std::to_string(::getpid()) + ".raw")).string();
  MixerAudioBackend* mixer = nullptr;
};

TEST_F(MixOnDisk, EverySoundAtOnceStaysBelowFullScaleAndOneAloneIsClearlyHeard) {
  game::GameManager::instance->musicOnOff(0);  // the settings' switch: the shot alone
  step();
  wait(0.3f);
  SoundManager& sounds = *SoundManager::Instance;
  sounds.GetSoundArchiShoot();
  step();
  wait(0.6f);
  const size_t beforeAll = written().size();
  // More than a volley's loudest moment: every pooled source of every pool,
  // the three one-off sounds and the music, all started in one frame.
  game::GameManager::instance->musicOnOff(1);
  for (int i = 0; i < 4; ++i) {
    sounds.GetSoundArchiShoot();
    sounds.GetSoundWall();
    sounds.GetSoundHit();
    sounds.GetSoundScore();
  }
  for (const auto& one : {sounds.HP, sounds.killAll, sounds.newBest})
    if (AudioSource* s = one.get()) s->Play();
  step();
  wait(1.2f);
  const std::vector<int16_t> mix = written();
  ASSERT_GT(mix.size(), beforeAll + 2 * 44100) << "the driver wrote the loud second";
  const int shot = peak(mix, 0, beforeAll);
  EXPECT_GT(shot, 8000) << "a single shot peaks within 12 dB of full scale";
  const int loudest = peak(mix, 0, mix.size());
  EXPECT_LE(loudest, MixLimiter::kCeiling) << "the limiter's ceiling holds";
  EXPECT_EQ(std::count_if(mix.begin(), mix.end(), [](int16_t s) { return s == 32767 || s == -32768; }), 0)
      << "loudest " << loudest << ", the voices' sum before the limiter peaked at "
      << mixer->peakBeforeLimiter();
}

}  // namespace
