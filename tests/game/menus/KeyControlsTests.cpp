// The desktop's keys and the window's focus on the shipped game scene, taken
// through the input system as the window's events are.
#include <gtest/gtest.h>

#include <functional>

#include "GameFixture.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Ads.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Settings.h"
#include "engine/render/ui/RectTransform.h"
#include "engine/render/ui/Text.h"
#include "engine/store/PersistentStore.h"
#include "game/match/Uimanager.h"
#include "game/menus/GameManager.h"
#include "game/player/Controil.h"

using namespace engine;
using game::GameManager;
using game::Uimanager;

namespace {

// Starts on the open menu, so a test can check the keys there or go on into a match with
// startPlay().
class Keys : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(openMenu());
    menus = GameManager::instance;
    ASSERT_NE(menus, nullptr);
  }
  // Overrides outlive the fixture, so a setting changed in one test would otherwise reach the
  // next.
  void TearDown() override { Settings::clearOverrides(); }
  // The play button as its bindings have it.
  void startPlay() {
    Uimanager::instance->OnPlay();
    menus->enableAfterPlayBtn();
    // Longer than the third of a second before play begins, as pausing is refused until then.
    stepSeconds(0.4f);
    ASSERT_TRUE(Uimanager::instance->isPlay);
  }
  // The event goes into the input queue and takes effect in the following frame, so every press
  // includes one step.
  void press(const char* key) {
    input->push(InputEvent::keyPress(0, key));
    step();
  }
  void focus(bool gained) {
    input->push(InputEvent::focus(0, gained));
    step();
  }
  // Asks for both signs, since the hint also stops time without the pause panel.
  bool paused() { return menus->pausePanel->activeSelf() && engine().timeScale() == 0.f; }
  int pauseAds() {
    int n = 0;
    const Json record = Platform::current().toJson();
    for (const auto& ad : record["ads"])
      n += ad["service"] == "LocationInterstitial" && ad["operation"] == "Show";
    return n;
  }
  GameManager* menus = nullptr;
};

// Each key is pressed twice, once to pause and once to resume. Four presses make two
// advertisements, so a resume asks for none.
TEST_F(Keys, EscapeAndPPauseARunningMatchAndResumeIt) {
  startPlay();
  for (const char* key : {"Escape", "P"}) {
    SCOPED_TRACE(key);
    press(key);
    EXPECT_TRUE(paused());
    press(key);
    EXPECT_FALSE(menus->pausePanel->activeSelf());
    EXPECT_EQ(engine().timeScale(), 1.f);
  }
  EXPECT_EQ(pauseAds(), 2) << "a key's pause is the pause button's, advertisement and all";
}

TEST_F(Keys, EscapeClosesTheOpenMenuPanel) {
  const std::function<void()> open[] = {[&] { menus->settingBtn(); }, [&] { menus->leaderBordBtn(); },
                                        [&] { menus->shopBtn(); }};
  // Points at the manager's own fields, so each panel is looked up when it is checked; the order
  // has to match the list of openers above.
  const GameManager::Object* panel[] = {&menus->settingPanel, &menus->leaderboardPanel, &menus->shopPanel};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    open[i]();
    step();
    press("Escape");
    EXPECT_FALSE((*panel[i])->activeSelf());
    EXPECT_TRUE(menus->twoPlayer[0]->activeSelf()) << "back on the menu";
    EXPECT_FALSE(paused());
  }
}

// Two places with nothing to pause: the menu with no panel open, where losing the focus must not
// freeze it either, and a match already under the lost panel.
TEST_F(Keys, KeysDoNothingOnTheBareMenuOrTheGameOverPanel) {
  for (const char* key : {"Escape", "P", "Q"}) press(key);
  focus(false);
  EXPECT_FALSE(menus->pausePanel->activeSelf());
  EXPECT_TRUE(menus->twoPlayer[0]->activeSelf());
  EXPECT_EQ(engine().timeScale(), 1.f);

  // Gives the focus back first, so the later loss is a real change from focused to unfocused.
  focus(true);
  startPlay();
  Uimanager::instance->PaneLost->setActive(true);
  for (const char* key : {"Escape", "P"}) press(key);
  focus(false);
  EXPECT_FALSE(menus->pausePanel->activeSelf());
  EXPECT_EQ(engine().timeScale(), 1.f);
  EXPECT_EQ(pauseAds(), 0);
}

// While the card is up the keys must reach neither it nor the pause beneath. Three presses are
// used because a single one that got through would resume the match.
TEST_F(Keys, EscapeNeverClosesAnAdvertisementCard) {
  startPlay();
  stepSeconds(1.5f);  // the pause's interstitial has loaded
  press("Escape");
  auto& ads = LocationInterstitialService::instance();
  ASSERT_TRUE(ads.showing()) << "the pause showed its interstitial";
  for (const char* key : {"Escape", "P", "Escape"}) press(key);
  EXPECT_TRUE(ads.showing());
  EXPECT_TRUE(paused()) << "nothing beneath the card moved either";
}

// A pause from lost focus stops the match as the button does but requests no advertisement, and
// regaining the focus does not undo it.
TEST_F(Keys, LosingTheFocusPausesQuietlyUnlessTurnedOff) {
  startPlay();
  focus(false);
  EXPECT_TRUE(paused());
  EXPECT_EQ(pauseAds(), 0) << "nobody is there to see an advertisement";
  focus(true);
  EXPECT_TRUE(paused()) << "the player resumes, not the focus";
  // Resumes by key so that the second half starts from a running match with the focus held.
  press("Escape");
  EXPECT_FALSE(paused());

  Settings::set("pause.onFocusLoss", false);
  focus(false);
  EXPECT_FALSE(menus->pausePanel->activeSelf());
  EXPECT_EQ(engine().timeScale(), 1.f);
}

// Goes through one match in three stages: under the hint, after it, and after the death. Only in
// the middle one may the keys pause.
TEST_F(Keys, NoKeyOrFocusPauseWhileTheHintShowsOrFromTheArchersDeathOn) {
  PersistentStore::current().set("Howplay", 0);  // this match shows the hint
  Settings::set("ads.fill", 0);                   // and no advertisement covers the pause
  // Works with the hint due as well, since isPlay turns true in the same moment that the hint
  // stops time.
  startPlay();
  ASSERT_TRUE(Uimanager::instance->hintShown());
  for (const char* key : {"Escape", "P"}) press(key);
  focus(false);
  focus(true);
  EXPECT_FALSE(menus->pausePanel->activeSelf()) << "the hint covers the pause button";
  EXPECT_EQ(pauseAds(), 0);

  // Hint closed: the keys pause and resume, and the hint does not come back.
  Uimanager::instance->OpPlayOnHowPlay();
  // Time runs again once the hint is closed, so this second also passes in the match.
  stepSeconds(1);  // the hint's animation takes it away
  press("Escape");
  EXPECT_TRUE(paused());
  press("P");
  EXPECT_FALSE(menus->pausePanel->activeSelf());
  EXPECT_EQ(engine().timeScale(), 1.f);

  game::Controil::instance->OnDie();
  step();
  for (const char* key : {"Escape", "P"}) press(key);
  focus(false);
  EXPECT_FALSE(menus->pausePanel->activeSelf()) << "from the death on nothing pauses";
  EXPECT_EQ(engine().timeScale(), 1.f);
}

}  // namespace

namespace {

// The store page from the menu's Rate button, on a machine with a browser and without.
TEST_F(Keys, AWebPageThatCannotBeOpenedShowsTheNoticeForAWhile) {
  Platform& platform = Platform::current();
  platform.setOpensUrls(true);
  for (const bool browser : {true, false}) {
    SCOPED_TRACE(browser);
    // Stands in for the system's browser: it reports success or fills in an error text, and no
    // page is opened.
    platform.setUrlOpener([browser](const std::string&, std::string& error) {
      if (!browser) error = "no browser";
      return browser;
    });
    SceneObject* rate = engine().findByPath("HUD/Menu/MenuButtons/Rate");
    ASSERT_NE(rate, nullptr);
    const Vec2 at = rate->getComponent<RectTransform>()->screenRect().center();
    // Press and release go in separate frames at the button's centre, so the click takes the same
    // way through the input system as a player's.
    input->push(InputEvent::pointer(0, InputEvent::Kind::Down, at));
    step();
    input->push(InputEvent::pointer(0, InputEvent::Kind::Up, at));
    step();
    ASSERT_FALSE(platform.urls().empty());
    // A failed attempt is recorded as well, with opened false, so the list shows that the button
    // asked for the page in both rounds.
    EXPECT_EQ(platform.urls().back().opened, browser);
    SceneObject* notice = engine().findByPath("Notice/Box/Text");
    EXPECT_EQ(notice != nullptr, !browser);
    if (notice) {
      EXPECT_NE(notice->getComponent<Text>()->text().find("could not be opened"), std::string::npos);
      // The notice has to take itself down within this time, with no press from the player.
      stepSeconds(3.2f);
      EXPECT_EQ(engine().findByPath("Notice"), nullptr) << "it goes by itself";
    }
  }
}

}  // namespace
