#include <gtest/gtest.h>

#include "GameFixture.h"
#include "engine/platform/Platform.h"
#include "engine/render/ui/Canvas.h"
#include "engine/render/ui/Text.h"
#include "engine/store/PersistentStore.h"
#include "game/match/Uimanager.h"
#include "game/menus/GameManager.h"
#include "game/player/Controil.h"

using namespace engine;
using game::Controil;
using game::GameManager;
using game::Uimanager;

namespace {

// The menus of the game scene, with the match started from the play button's bindings.
class Menus : public testing_support::GameFixture {
 protected:
  // Starting the match is only part of the play button's work; enableAfterPlayBtn does the rest,
  // showing the in-match controls and the badge of the chosen character.
  void SetUp() override {
    ASSERT_TRUE(startMatch());
    menus = GameManager::instance;
    ASSERT_NE(menus, nullptr);
    menus->enableAfterPlayBtn();
  }
  // Counts the requests in the platform's record of advertisement calls, so it includes those that
  // put nothing on screen. Each comparison adds 0 or 1, and the total runs from the start of the
  // test.
  int pauseShows() {
    int n = 0;
    const Json record = Platform::current().toJson();
    for (const auto& ad : record["ads"]) n += ad["service"] == "LocationInterstitial" && ad["operation"] == "Show";
    return n;
  }
  // 1 while the overlay canvas has to lie over the match, 0 otherwise.
  int overlayOrder() { return menus->cavasSetting->getComponent<Canvas>()->sortingOrder; }
  GameManager* menus = nullptr;
};

TEST_F(Menus, PauseFreezesHidesAndAsksForAnInterstitialEachTime) {
  menus->pauseBtn();
  EXPECT_EQ(engine().timeScale(), 0.f);
  EXPECT_TRUE(menus->pausePanel->activeSelf());
  EXPECT_FALSE(menus->gameObjectToEnable[0]->activeSelf());
  EXPECT_EQ(overlayOrder(), 1);
  EXPECT_FALSE(menus->isInvoking("enableParticalFun")) << "no particle cycle is left pending";
  EXPECT_FALSE(menus->isInvoking("disableParticalFun"));
  menus->resumeBtn();
  EXPECT_EQ(engine().timeScale(), 1.f);
  EXPECT_EQ(overlayOrder(), 0);
  menus->pauseBtn();
  // The total for both pauses, so the resume between them asked for none.
  EXPECT_EQ(pauseShows(), 2);
}

// The open lost panel alone is enough to refuse a pause; the archer is still alive here.
TEST_F(Menus, NoPauseDuringGameOver) {
  Uimanager::instance->PaneLost->setActive(true);
  menus->pauseBtn();
  EXPECT_EQ(engine().timeScale(), 1.f);
  EXPECT_FALSE(menus->pausePanel->activeSelf());
  EXPECT_EQ(pauseShows(), 0);
}

TEST_F(Menus, TheChoiceOfCharacterShowsItsPictureBadgeAndArcher) {
  EXPECT_TRUE(menus->gameObjectToEnable[2]->activeSelf()) << "the arrow character's badge";
  EXPECT_FALSE(menus->gameObjectToEnable[3]->activeSelf());
  menus->playerSelectBtn(1);
  EXPECT_EQ(PersistentStore::current().get("SelectPlayer"), 1);
  EXPECT_FALSE(menus->arrowImage->activeSelf());
  EXPECT_TRUE(menus->bladeImage->activeSelf());
  // Gives the old archer time to go and the new one time to start and register itself.
  step(2);
  ASSERT_NE(Controil::instance, nullptr);
  EXPECT_TRUE(Controil::instance->bladePlayerBool) << "the chosen character takes the field";
  // The badges are set from the stored choice as play begins, so the call is repeated before they
  // are checked.
  menus->enableAfterPlayBtn();
  EXPECT_FALSE(menus->gameObjectToEnable[2]->activeSelf());
  EXPECT_TRUE(menus->gameObjectToEnable[3]->activeSelf());
}

TEST_F(Menus, PanelsHideTheMainMenuUntilBack) {
  menus->settingBtn();
  EXPECT_TRUE(menus->settingPanel->activeSelf());
  EXPECT_FALSE(menus->twoPlayer[0]->activeSelf());
  menus->backBtn();
  EXPECT_FALSE(menus->settingPanel->activeSelf());
  EXPECT_TRUE(menus->twoPlayer[1]->activeSelf());
  menus->musicOnOff(0);
  EXPECT_FALSE(menus->musicSound->activeSelf());
  EXPECT_TRUE(menus->musicBtn[1]->activeSelf());
  menus->musicOnOff(1);
  EXPECT_TRUE(menus->musicSound->activeSelf());
}

// Calls the two halves of the cycle directly instead of waiting for their timers. Five rounds show
// that the choice neither moves on nor varies.
TEST_F(Menus, WithTwoEffectsTheCycleAlwaysLightsTheFirst) {
  for (int i = 0; i < 5; ++i) {
    menus->disableParticalFun();
    menus->enableParticalFun();
    EXPECT_TRUE(menus->particalSystem[0]->activeSelf());
    EXPECT_FALSE(menus->particalSystem[1]->activeSelf());
  }
}

// The time scale belongs to the engine and not to the scene, so a reload alone would leave the new
// menu frozen at 0.
TEST_F(Menus, HomeReloadsTheSceneUnfrozen) {
  menus->pauseBtn();
  menus->homeBtn();
  step();
  EXPECT_EQ(engine().timeScale(), 1.f);
  ASSERT_NE(Uimanager::instance, nullptr);
  EXPECT_FALSE(Uimanager::instance->isPlay) << "back in the menu";
}

// Covers the two seconds between the death and the lost panel, when the panel cannot yet refuse
// the pause.
TEST_F(Menus, PauseIsRefusedFromTheArchersDeathOn) {
  Controil::instance->OnDie();
  step();
  click("HUD/btnPause");
  EXPECT_EQ(engine().timeScale(), 1.f);
  EXPECT_FALSE(menus->pausePanel->activeSelf());
  EXPECT_EQ(pauseShows(), 0);
  // A normal resume puts the overlay order back to 0. Called here, it must not leave the game-over
  // screen behind the match.
  menus->resumeBtn();  // nothing to resume
  stepSeconds(2.1f);
  EXPECT_TRUE(Uimanager::instance->PaneLost->activeSelf());
  EXPECT_EQ(overlayOrder(), 1) << "the game-over screen stays over the match";
}

TEST_F(Menus, PauseAndResumeThroughTheirButtons) {
  click("HUD/btnPause");
  EXPECT_EQ(engine().timeScale(), 0.f);
  ASSERT_TRUE(closeAds()) << "the pause's interstitial";
  click("Overlay/PausePanel/Card/Resume");
  EXPECT_EQ(engine().timeScale(), 1.f);
  EXPECT_TRUE(find("HUD/btnPause")->activeSelf());
}

// The first match: the how-to-play hint holds time still, and so does the
// pause; time runs again only once neither holds it, in whatever order they end.
class HintAndPause : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    PersistentStore::current().set("Howplay", 0);  // a first run
    ASSERT_EQ(loadScene("scene1"), "");
    step();
    // The start video comes up once a video is ready (the last one may still be
    // loading after a reload); it would take the press of play.
    for (int i = 0; i < 90 && !adCardUp(); ++i) step();
    ASSERT_TRUE(closeAds()) << "a start video, once one is ready";
    click("HUD/Menu/btnStart");
    // The play interstitial holds the match until it is closed.
    EXPECT_TRUE(closeAds()) << "the play interstitial";
    menus = GameManager::instance;
    ASSERT_NE(menus, nullptr);
  }
  void act(char event) {
    switch (event) {
      case 'P': menus->pauseBtn(); break;  // the pause button or key
      case 'R':
        // The pause's interstitial may be up over the pause panel.
        if (menus->pausePanel->activeInHierarchy() && closeAds()) click("Overlay/PausePanel/Card/Resume");
        else menus->resumeBtn();
        break;
      case 'C': Uimanager::instance->OpPlayOnHowPlay(); break;  // the hint's OK
    }
  }
  GameManager* menus = nullptr;
};

// Two holders share one time scale. In PCR the pause comes over the hint, closing the hint leaves
// time at 0, and only the resume brings it to 1, hence 001.
TEST_F(HintAndPause, TimeRunsOnlyWhenNeitherHoldsIt) {
  struct Case {
    const char* events;
    // Runs parallel to events, so both strings need the same length.
    const char* scales;  // the time scale after each event: 0 or 1
  } cases[] = {
      {"PCR", "001"},  // paused over the hint: closing the hint leaves the pause
      {"PRC", "001"},  // resumed under the hint: the hint still holds
      {"CPR", "101"},
      {"RC", "01"},    // a resume with nothing paused changes nothing
      {"PCPR", "0001"},
  };
  for (const Case& c : cases) {
    // Every case needs a fresh scene and the hint marked unseen again, because showing it stores
    // it as seen.
    SetUp();
    // Just past the third of a second after which play and the hint begin.
    stepSeconds(0.4f);
    ASSERT_TRUE(Uimanager::instance->hintShown()) << c.events;
    ASSERT_EQ(engine().timeScale(), 0.f);
    for (size_t i = 0; c.events[i]; ++i) {
      act(c.events[i]);
      EXPECT_EQ(engine().timeScale(), c.scales[i] == '1' ? 1.f : 0.f) << c.events << " after event " << i;
    }
  }
}

// The delay before play runs on game time, so a whole second spent paused brings the hint no
// nearer. After the resume, 0.6 seconds is enough for what is left of it.
TEST_F(HintAndPause, APauseBeforeTheHintHoldsItBack) {
  act('P');
  stepSeconds(1);
  EXPECT_FALSE(find("HUD/Hint")->activeInHierarchy()) << "play starts on game time";
  act('R');
  stepSeconds(0.6f);
  EXPECT_TRUE(find("HUD/Hint")->activeInHierarchy());
  EXPECT_EQ(engine().timeScale(), 0.f);
  click("HUD/Hint/btnCloseHint");
  EXPECT_EQ(engine().timeScale(), 1.f);
}

// Loading the scene again without pressing start gives the bare menu. The menus pointer from SetUp
// belongs to the scene before, so the instance is looked up anew.
TEST_F(HintAndPause, NoPauseOnTheMenu) {
  ASSERT_EQ(loadScene("scene1"), "");
  step();
  GameManager::instance->pauseBtn();
  EXPECT_EQ(engine().timeScale(), 1.f);
  EXPECT_FALSE(GameManager::instance->pausePanel->activeSelf());
}

// The main menu as a player finds it, pressed at once (before the start video).
class MainMenu : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(openMenu());
  }
};

// The two controls take turns: pressing MusicOn stops the music and hides that control, and
// MusicOff, shown in its place, brings both back.
TEST_F(MainMenu, TheMusicControlSwitchesTheMusicOffAndOn) {
  click("HUD/Menu/MenuButtons/Settings");
  ASSERT_TRUE(find("HUD/Music")->activeSelf());
  click("HUD/SettingPanel/Card/MusicOn");
  EXPECT_FALSE(find("HUD/Music")->activeSelf());
  EXPECT_FALSE(find("HUD/SettingPanel/Card/MusicOn")->activeSelf());
  click("HUD/SettingPanel/Card/MusicOff");
  EXPECT_TRUE(find("HUD/Music")->activeSelf());
  EXPECT_TRUE(find("HUD/SettingPanel/Card/MusicOn")->activeSelf());
}

// With nothing chosen yet the archer is marked. Choosing the other has to move the mark and change
// the picture too.
TEST_F(MainMenu, TheCharacterButtonsShowWhichIsChosen) {
  EXPECT_TRUE(find("HUD/Menu/CharacterChoice/Archer/Chosen")->activeInHierarchy());
  EXPECT_FALSE(find("HUD/Menu/CharacterChoice/Swordsman/Chosen")->activeInHierarchy());
  click("HUD/Menu/CharacterChoice/Swordsman");
  EXPECT_FALSE(find("HUD/Menu/CharacterChoice/Archer/Chosen")->activeInHierarchy());
  EXPECT_TRUE(find("HUD/Menu/CharacterChoice/Swordsman/Chosen")->activeInHierarchy());
  EXPECT_TRUE(find("HUD/Menu/CharacterChoice/BladePicture")->activeSelf());
}

}  // namespace
