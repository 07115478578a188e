// Every control of the shipped scenes is big enough for a thumb: at least 48
// pixels each way in a 1280x720 window, whichever panel is up.
#include <gtest/gtest.h>

#include <functional>

#include "GameFixture.h"
#include "engine/render/ui/Button.h"
#include "engine/render/ui/RectTransform.h"
#include "engine/store/PersistentStore.h"
#include "game/match/Uimanager.h"
#include "game/menus/GameManager.h"
#include "game/shop/ShopManger.h"

using namespace engine;
using game::GameManager;

namespace {

class ControlSizes : public testing_support::GameFixture {
 protected:
  // Every button live now is at least 48 x 48 pixels.
  int checkLiveButtons(const std::string& where) {
    // Counted so that a caller can tell a panel whose buttons all pass from one where no button
    // was found.
    int n = 0;
    for (Button* b : engine().findComponents<Button>(true)) {
      const UiRect r = b->object().getComponent<RectTransform>()->screenRect();
      // The smaller side decides: a button of 200 x 40 fails on its 40. EXPECT lets the loop go
      // on, so one run names every button that is too small.
      EXPECT_GE(std::min(r.w, r.h), 48.f) << where << ": " << b->object().path() << " is " << r.w << " x " << r.h;
      ++n;
    }
    return n;
  }
};

TEST_F(ControlSizes, EveryControlOfTheGameSceneIsAtLeast48PixelsAt1280x720) {
  // Set before the scene loads, so the layout is measured at this size from its first frame.
  engine().setScreenSize(1280, 720);
  PersistentStore::current().set("TotalCash", 5);  // some items can be bought, some not
  ASSERT_EQ(loadScene("scene1"), "");
  step();
  GameManager* menus = GameManager::instance;
  ASSERT_NE(menus, nullptr);
  // The states form one walk through the game and cannot be reordered: each entry leaves the panel
  // before it. Blades needs the shop still open, match waits half a second for play to begin, and
  // game over resumes first because the pause has stopped time.
  const std::pair<const char*, std::function<void()>> states[] = {
      {"menu", [] {}},
      {"settings", [&] { menus->settingBtn(); }},
      {"leaderboard", [&] { menus->backBtn(); menus->leaderBordBtn(); }},
      {"shop, ribbons", [&] { menus->backBtn(); menus->shopBtn(); }},
      {"shop, blades", [&] { engine().findByPath("HUD/ShopPanel")->getComponent<game::ShopManger>()->bladeBtnFun(); }},
      {"match", [&] { menus->backBtn(); game::Uimanager::instance->OnPlay(); menus->enableAfterPlayBtn(); stepSeconds(0.5f); }},
      {"pause", [&] { menus->pauseBtn(); }},
      {"game over", [&] { menus->resumeBtn(); game::Uimanager::instance->PaneLost->setActive(true); }},
  };
  for (const auto& [where, enter] : states) {
    enter();
    // A frame for the newly shown panel to be laid out before its rectangles are read.
    step();
    EXPECT_GT(checkLiveButtons(where), 0) << where;
  }
}

// Measures the consent card twice, before and after Accept is pressed, since pressing it may
// change which buttons are live.
TEST_F(ControlSizes, EveryControlOfTheConsentSceneIsAtLeast48PixelsAt1280x720) {
  engine().setScreenSize(1280, 720);
  ASSERT_EQ(loadScene("scene0"), "");
  step();
  EXPECT_GT(checkLiveButtons("consent"), 0);
  SceneObject* accept = engine().findByPath("Canvas/Policy/Card/Accept");
  ASSERT_NE(accept, nullptr);
  accept->getComponent<Button>()->click();
  step();
  // The count is not checked here, so a state with no live button passes too.
  checkLiveButtons("consent, accepted");
}

}  // namespace
