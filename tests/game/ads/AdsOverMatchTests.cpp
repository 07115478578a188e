// Full-screen advertisement cards over a running match of the shipped game
// scene: the match stands still beneath them, as a phone puts the game in the
// background, and runs on where it stood once the card goes.
#include <gtest/gtest.h>

#include <string>

#include "GameFixture.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Ads.h"
#include "engine/platform/Settings.h"
#include "engine/render/ui/UISystem.h"
#include "engine/store/PersistentStore.h"
#include "game/match/Uimanager.h"
#include "game/menus/GameManager.h"

using namespace engine;
using game::GameManager;
using game::Uimanager;

namespace {

class AdsOverMatch : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    PersistentStore::current().set("FirstTime", 1);
    PersistentStore::current().set("Howplay", 1);
  }
  void TearDown() override { Settings::clearOverrides(); }
  double gameTime() { return engine().time().time; }
  bool shows(const AdService* service) { return service && service->showing(); }
  // Steps until `service` shows its card (at most ten seconds).
  bool waitForCard(const AdService* (*service)()) {
    for (int i = 0; i < 600 && !shows(service()); ++i) step();
    return shows(service());
  }
  Uimanager& ui() { return *Uimanager::instance; }
};

const AdService* startVideo() { return RewardedVideoService::current(); }
const AdService* playInterstitial() { return PreloadingInterstitialService::current(); }

struct CardCase {
  const char* what;
  const AdService* (*service)();  // whose card comes up over the match
};

class CardOverMatch : public AdsOverMatch, public ::testing::WithParamInterface<CardCase> {};

TEST_P(CardOverMatch, HoldsGameTimeAndRunsOnWhereItStood) {
  const CardCase c = GetParam();
  ASSERT_EQ(loadScene("scene1"), "");
  step();
  // The start video greets the player on the menu; watched to its end.
  ASSERT_TRUE(waitForCard(startVideo));
  ASSERT_TRUE(closeAds());
  click("HUD/Menu/btnStart");
  if (c.service == playInterstitial) {
    // Loaded by now: it comes up with the press of play.
    ASSERT_TRUE(shows(c.service()));
  } else {
    // Any service's card holds the match, a rewarded video's too.
    stepSeconds(2);
    ASSERT_TRUE(closeAds());
    stepSeconds(1);
    ASSERT_TRUE(ui().isPlay);
    RewardedVideoService::instance().ShowRewardedVideo("rewardedVideo", [](VideoResult) {});
    step();
  }
  ASSERT_TRUE(shows(c.service()));
  const double stood = gameTime();
  const bool playing = ui().isPlay;
  stepSeconds(3);
  EXPECT_EQ(gameTime(), stood) << "nothing timed moves beneath the card";
  EXPECT_EQ(ui().isPlay, playing) << "the play start waits too";
  EXPECT_EQ(engine().timeScale(), 1.f) << "the time scale is left alone";
  ASSERT_TRUE(closeAds());
  EXPECT_EQ(gameTime(), stood) << "the frame that closes the card is still beneath it";
  step();
  EXPECT_NEAR(gameTime(), stood + frameTime(), 1e-6);
  stepSeconds(0.4f);
  EXPECT_TRUE(ui().isPlay);
  EXPECT_FALSE(GameManager::instance->isPaused());
}

INSTANTIATE_TEST_SUITE_P(Cards, CardOverMatch,
                         ::testing::Values(CardCase{"the interstitial at play start", playInterstitial},
                                           CardCase{"a rewarded video", startVideo}),
                         [](const auto& info) { return info.index == 0 ? "PlayInterstitial" : "RewardedVideo"; });

TEST_F(AdsOverMatch, FocusLostUnderTheCardBringsThePlayerBackToThePausePanel) {
  ASSERT_EQ(loadScene("scene1"), "");
  step();
  ASSERT_TRUE(waitForCard(startVideo));
  ASSERT_TRUE(closeAds());
  click("HUD/Menu/btnStart");
  ASSERT_TRUE(shows(playInterstitial()));
  step(25);
  input->push(InputEvent::focus(0, false));
  step();
  EXPECT_TRUE(GameManager::instance->isPaused()) << "switching away pauses beneath the card";
  const double stood = gameTime();
  input->push(InputEvent::focus(0, true));
  ASSERT_TRUE(closeAds());
  EXPECT_TRUE(GameManager::instance->pausePanel->activeInHierarchy()) << "back to the pause panel";
  stepSeconds(2);
  EXPECT_EQ(gameTime(), stood) << "the pause holds time once the card is gone";
  EXPECT_FALSE(ui().isPlay);
  click("Overlay/PausePanel/Card/Resume");
  stepSeconds(0.4f);
  EXPECT_TRUE(ui().isPlay) << "play starts where it stood";
}

// The pause's own interstitial: it comes over a paused match, and the pause
// outlasts it.
TEST_F(AdsOverMatch, ThePauseOutlastsItsInterstitial) {
  ASSERT_TRUE(startMatch());
  GameManager::instance->enableAfterPlayBtn();
  ASSERT_TRUE(closeAds());
  stepSeconds(1.5f);  // the pause's interstitial has loaded
  click("HUD/btnPause");
  ASSERT_TRUE(shows(LocationInterstitialService::current()));
  const double stood = gameTime();
  ASSERT_TRUE(closeAds());
  stepSeconds(1);
  EXPECT_EQ(gameTime(), stood);
  EXPECT_TRUE(GameManager::instance->pausePanel->activeInHierarchy());
  click("Overlay/PausePanel/Card/Resume");
  stepSeconds(0.5f);
  EXPECT_GT(gameTime(), stood);
}

}  // namespace
