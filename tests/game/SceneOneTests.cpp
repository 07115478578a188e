/*
 * Plays the scene from its menu the way a first-time player would, and checks what the player
 * sees, what is stored and what is sounded. The main test follows one chain in which each step
 * needs the one before: advertisements closed, play pressed, hint dismissed, bow drawn, arrow
 * released. The other tests cover the sound switch and the recorded plays, with a separate fixture
 * that leaves loading the scene to the test itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GameFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SoundClip.h"
#include "engine/data/Loader.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Ads.h"
#include "engine/render/ui/UISystem.h"
#include "engine/store/PersistentStore.h"
#include "game/match/Uimanager.h"
#include "game/player/Arrow.h"
#include "game/player/Controil.h"
#include "game/sound/SoundManager.h"

using namespace engine;
using game::Controil;
using game::Uimanager;

namespace {

// The shipped game scene, played headless from the menu to the first shot.
class SceneOne : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    // Loaded directly rather than through openMenu, which stores Howplay as 1 and would mark the
    // hint as already seen.
    const std::string error = loadScene("scene1");
    ASSERT_EQ(error, "");
    step();
  }
  PersistentStore& store() { return PersistentStore::current(); }
};

TEST_F(SceneOne, FromTheMenuToTheFirstShot) {
  EXPECT_TRUE(logged("cccc 19"));
  EXPECT_TRUE(logged("ctt 247"));
  ASSERT_NE(Uimanager::instance, nullptr);
  ASSERT_NE(Controil::instance, nullptr);
  EXPECT_EQ(store().get("Howplay"), 0);

  // The start video shows as soon as one is ready; by the time the player has
  // watched it, the preloading advertisement has loaded too.
  stepSeconds(1.5f);
  EXPECT_TRUE(adCardUp()) << "the start video";
  EXPECT_TRUE(closeAds());
  click("HUD/Menu/btnStart");
  EXPECT_FALSE(find("HUD/Menu")->activeSelf()) << "the play button hides the menu";
  EXPECT_TRUE(adCardUp()) << "the advertisement showed";
  EXPECT_TRUE(closeAds());
  stepSeconds(0.4f);
  ASSERT_NE(Controil::instance->arrchy.get(), nullptr);
  // A nocked arrow has no rigid body and gets one when shot, so its absence shows that the tap on
  // the card did not count as a draw and release.
  EXPECT_EQ(Controil::instance->arrchy->getComponent<Rigidbody2D>(), nullptr) << "closing the card never shoots";
  ASSERT_TRUE(Uimanager::instance->isPlay);
  EXPECT_EQ(engine().timeScale(), 0.f) << "the hint freezes the match the first time";
  stepSeconds(0.5f);  // the hint's animation runs on unscaled time
  EXPECT_TRUE(find("HUD/Hint")->activeInHierarchy());
  click("HUD/Hint/btnCloseHint");
  EXPECT_EQ(engine().timeScale(), 1.f);

  Controil& archer = *Controil::instance;
  // Kept from before the shot, because archer.arrchy refers to the next arrow once that is nocked.
  SceneObject* arrow = archer.arrchy.get();
  ASSERT_NE(arrow, nullptr);
  const Vec2 press(900, 500);
  pointerDown(press);
  step();
  // The drag goes 300 pixels left and 160 down, a slope of about 28 degrees, so the bow must turn
  // well past 10.
  pointerMove(press - Vec2(300, 160));
  step();
  const float aim = archer.parent->eulerAngles().z;
  EXPECT_GT(aim, 10.f) << "drawing down and back turns the bow upwards";
  pointerUp();
  step();

  const float speed = archer.speed;
  const Vec3 line = archer.taget->position() - archer.parent->position();
  auto* body = arrow->getComponent<Rigidbody2D>();
  ASSERT_NE(body, nullptr);
  const Vec2 v = body->velocity();
  EXPECT_NEAR(std::atan2(v.y, v.x) * kRad2Deg, aim, 2.f) << "it leaves along the bow's aim";
  EXPECT_NEAR(glm::length(v), glm::length(Vec2(line)) * speed, 0.5f) << "at the speed the drag gives";
  EXPECT_EQ(arrow->parent(), nullptr);

  stepSeconds(0.12f);
  SceneObject* next = archer.arrchy.get();
  ASSERT_NE(next, arrow) << "a new arrow is nocked";
  EXPECT_EQ(next->parent(), &archer.parenachy->object());
  EXPECT_GT(arrow->transform().position().x, -3.f) << "the first one is on its way";

  EXPECT_EQ(store().get("scoreMax"), 0);
  EXPECT_EQ(store().get("Sound"), 1);
  // This was 0 at the start of the test; going through the hint has set it to 1, so the match is
  // not frozen for it again.
  EXPECT_EQ(store().get("Howplay"), 1);
}

TEST_F(SceneOne, TheSoundSwitchSilencesTheGame) {
  click("HUD/setSound");
  EXPECT_EQ(store().get("Sound"), 0);
  EXPECT_FALSE(find("HUD/setSound/SoundOn")->activeSelf());
  EXPECT_TRUE(find("HUD/setSound/SoundOff")->activeSelf());
}

// Without sound output the scene's plays are recorded as ever, and no clip is
// synthesised: nothing asks for samples.
class SceneOneSounds : public testing_support::GameFixture {};

TEST_F(SceneOneSounds, PlaysAreRecordedAndNothingIsSynthesised) {
  // Taken before the scene loads, and compared with the count at the end, so clips synthesised
  // earlier in the same process do not matter.
  const uint64_t before = SoundClip::synthesisCount();
  ASSERT_EQ(loadScene("scene1"), "");
  step();
  auto* recorder = engine().system<AudioSystem>()->backendAs<RecordingAudioBackend>();
  ASSERT_NE(recorder, nullptr);
  const auto music = recorder->eventsOf("play", "HUD/Music");
  // Exactly one play event, so music started twice would fail here too.
  ASSERT_EQ(music.size(), 1u);
  EXPECT_EQ(music[0].clip, "menuTune");
  EXPECT_TRUE(music[0].loop);

  ASSERT_NE(game::SoundManager::Instance, nullptr);
  game::SoundManager::Instance->GetSoundArchiShoot();
  const auto shots = recorder->eventsOf("play", "Sound/Archy/Archy1");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].clip, "bow");
  // The source sounds for the clip's length, known without its samples.
  auto* bow = find("Sound/Archy/Archy1")->getComponent<AudioSource>();
  const float length = bow->clip->length();
  EXPECT_GT(length, 0.1f);
  // The two checks lie 0.05 s either side of the clip's end: a clip of 0.6 s must still sound at
  // 0.55 s and be silent at 0.65 s.
  stepSeconds(length - 0.05f);
  EXPECT_TRUE(bow->isPlaying());
  stepSeconds(0.1f);
  EXPECT_FALSE(bow->isPlaying());
  EXPECT_EQ(SoundClip::synthesisCount(), before);
}

}  // namespace
