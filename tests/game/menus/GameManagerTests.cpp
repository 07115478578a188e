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
  void SetUp() override {
    ASSERT_TRUE(startMatch());
    menus = GameManager::instance;
    ASSERT_NE(menus, nullptr);
    menus->enableAfterPlayBtn();
  }
  int pauseShows() {
    int n = 0;
    const Json record = Platform::current().toJson();
    for (const auto& ad : record["ads"]) n += ad["service"] == "LocationInterstitial" && ad["operation"] == "Show";
    return n;
  }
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
  EXPECT_EQ(pauseShows(), 2);
}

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
  step(2);
  ASSERT_NE(Controil::instance, nullptr);
  EXPECT_TRUE(Controil::instance->bladePlayerBool) << "the chosen character takes the field";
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

TEST_F(Menus, WithTwoEffectsTheCycleAlwaysLightsTheFirst) {
  for (int i = 0; i < 5; ++i) {
    menus->disableParticalFun();
    menus->enableParticalFun();
    EXPECT_TRUE(menus->particalSystem[0]->activeSelf());
    EXPECT_FALSE(menus->particalSystem[1]->activeSelf());
  }
}

TEST_F(Menus, HomeReloadsTheSceneUnfrozen) {
  menus->pauseBtn();
  menus->homeBtn();
  step();
  EXPECT_EQ(engine().timeScale(), 1.f);
  ASSERT_NE(Uimanager::instance, nullptr);
  EXPECT_FALSE(Uimanager::instance->isPlay) << "back in the menu";
}

}  // namespace
