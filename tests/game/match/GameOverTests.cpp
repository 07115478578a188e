/*
 * Follows a match from the archer's death through the game-over screen to the replay, and checks
 * what is shown, stored and cleared on the way. A test prepares the PersistentStore first, ends
 * the match through Controil::OnDie, then steps game time while Uimanager opens its panel and
 * counts up the kills. Where a replay follows, the interstitial is closed before it is started, by
 * Replay or by the button. The StoredCharacter tests load the scene themselves, because the stored
 * choice has to be in place before loading.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "GameFixture.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/ui/Text.h"
#include "engine/store/PersistentStore.h"
#include "engine/render/ui/Canvas.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/ui/UISystem.h"
#include "game/match/Uimanager.h"
#include "game/menus/GameManager.h"
#include "game/player/Controil.h"
#include "game/sound/SoundManager.h"

using namespace engine;
using game::Controil;
using game::GameManager;
using game::SoundManager;
using game::Uimanager;

namespace {

// The game scene from the archer's death to the next match.
class GameOver : public testing_support::GameFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(startMatch()); }
  Uimanager& ui() { return *Uimanager::instance; }
  PersistentStore& store() { return PersistentStore::current(); }
  std::string counted() { return ui().txtDelayScore->text(); }
  // Sums the plays over the whole pool, since any of its sources may have played a tick.
  int ticks() {
    int n = 0;
    for (const auto& s : SoundManager::Instance->pool(3)) n += s->playCount();
    return n;
  }
  // The score has to be set before OnDie, which stores a new best and adds the cash at once.
  void dieWith(int kills) {
    ui().score = kills;
    Controil::instance->OnDie();
  }
};

struct CountCase {
  int kills, storedBest;
  float afterSeconds;  // from the death
  std::string midway, final;
  int ticks;
  bool newBest;
};

class CountUp : public GameOver, public ::testing::WithParamInterface<CountCase> {};

// The stored best is set before the death because the comparison uses the best from before the
// match. Each row runs in a match of its own.
TEST_P(CountUp, CountsTheKillsThenUpdatesTheBest) {
  const CountCase c = GetParam();
  store().set("scoreMax", c.storedBest);
  const int saves = store().saveCount();
  dieWith(c.kills);
  EXPECT_FALSE(ui().txtScore->object().activeSelf()) << "the counter hides at death";
  // The panel must still be closed at 1.9 s; the rest of afterSeconds then leads to a moment
  // inside the count-up, for example 0.15 s more for 2.05.
  stepSeconds(1.9f);
  EXPECT_FALSE(ui().PaneLost->activeSelf());
  stepSeconds(c.afterSeconds - 1.9f);
  EXPECT_TRUE(ui().PaneLost->activeSelf());
  EXPECT_EQ(counted(), c.midway);
  stepSeconds(2);
  EXPECT_EQ(counted(), c.final);
  EXPECT_EQ(ticks(), c.ticks);
  EXPECT_TRUE(ui().btnPlay->activeSelf());
  EXPECT_TRUE(logged(c.newBest ? "True" : "False"));
  EXPECT_EQ(store().get("scoreMax"), c.newBest ? c.kills : c.storedBest);
  // One save for a new best and none otherwise, although the best is stored at the death and
  // announced later.
  EXPECT_EQ(store().saveCount(), saves + (c.newBest ? 1 : 0));
  EXPECT_EQ(ui().object().getComponent<Animator>()->GetBool("newBest"), c.newBest);
  const std::string best = std::to_string(store().get("scoreMax")) + (c.newBest ? " New Best" : " Best");
  EXPECT_EQ(ui().txtMaxScore->text(), best);
  EXPECT_EQ(SoundManager::Instance->newBest->playCount(), c.newBest ? 1 : 0);
}

// No kills give no tick, and 5 kills against a best of 5 show that a tie is no new best. 29 and 30
// lie on either side of a change of pace: after 2.55 s the first reads 5 and the second 10, yet
// both end with 15 ticks.
INSTANTIATE_TEST_SUITE_P(
    Deaths, CountUp,
    ::testing::Values(CountCase{0, 0, 2.05f, "0 kill", "0 kill", 0, false},
                      CountCase{5, 5, 2.35f, "3 kill", "5 kill", 5, false},
                      CountCase{29, 40, 2.55f, "5 kill", "29 kill", 15, false},
                      CountCase{30, 12, 2.55f, "10 kill", "30 kill", 15, true}));

// Two objects carry the tag that a replay clears, one active and one inactive, to show that the
// active one alone is removed.
TEST_F(GameOver, ReplayBringsTheChosenArcherAndClearsTheField) {
  store().set("SelectPlayer", 1);
  SceneObject* leftOver = engine().createObject("Debris");
  leftOver->setTag("destroid");
  SceneObject* asleep = engine().createObject("Asleep");
  asleep->setTag("destroid");
  asleep->setActive(false);
  Handle<SceneObject> debris(leftOver), sleeping(asleep);
  dieWith(3);
  stepSeconds(4);
  // Taken before Replay, which sets Controil::instance to null.
  Handle<SceneObject> dead(&Controil::instance->object());

  ASSERT_TRUE(closeAds()) << "the game-over interstitial";
  ui().Replay();
  EXPECT_FALSE(ui().isPlay);
  EXPECT_EQ(ui().score, 0);
  // Replay resets isPlay and the score at once, but destroyed objects go and the new archer starts
  // during this frame.
  step();
  EXPECT_FALSE(dead) << "the dead archer is gone";
  EXPECT_FALSE(debris);
  EXPECT_TRUE(sleeping) << "an inactive object stays";
  ASSERT_NE(Controil::instance, nullptr);
  EXPECT_TRUE(Controil::instance->bladePlayerBool) << "the stored choice: the blade character";
  EXPECT_NEAR(Controil::instance->object().transform().position().x, -3.6f, 1e-3f);
  stepSeconds(1.1f);
  EXPECT_TRUE(ui().isPlay);
  stepSeconds(0.5f);
  EXPECT_EQ(ui().sliderHp->value(), 100.f) << "the bar refills";
}

// By the end of the count-up the store already holds 4. Comparing 4 with that would find no new
// best, so the match has to remember the earlier 2 for its labels and its banner.
TEST_F(GameOver, ABeatingScoreIsSavedAtTheDeathAndCelebratedAfterTheCountUp) {
  store().set("scoreMax", 2);
  const int saves = store().saveCount();
  dieWith(4);
  EXPECT_EQ(store().get("scoreMax"), 4) << "kept at once: leaving now loses nothing";
  EXPECT_EQ(store().saveCount(), saves + 1);
  EXPECT_EQ(GameManager::instance->gameoverBest->text(), "2") << "the best from before the match";
  stepSeconds(2.1f);
  EXPECT_EQ(ui().txtMaxScore->text(), "2 Best") << "compared with the best from before the match";
  EXPECT_FALSE(ui().object().getComponent<Animator>()->GetBool("newBest")) << "the banner waits for the count-up";
  stepSeconds(1);
  EXPECT_TRUE(logged("True"));
  EXPECT_EQ(ui().txtMaxScore->text(), "4 New Best");
  EXPECT_EQ(GameManager::instance->gameoverBest->text(), "4") << "BEST agrees with the line beneath once stored";
  EXPECT_EQ(SoundManager::Instance->newBest->playCount(), 1);
  EXPECT_EQ(store().saveCount(), saves + 1) << "saved once";
}

// UpdateScore is called three times but the expected score is 2: the kill after the death counts
// nowhere, neither in the labels nor in the best nor in the cash, which goes from 10 to 12.
TEST_F(GameOver, OneNumberForTheMatchOnEveryLabelTheBestAndTheCash) {
  store().set("TotalCash", 10);
  ui().UpdateScore();
  ui().UpdateScore();
  Controil::instance->OnDie();
  // An arrow still in flight after the death brings an archer down.
  ui().UpdateScore();
  stepSeconds(4);
  EXPECT_EQ(ui().score, 2);
  EXPECT_EQ(GameManager::instance->gameoverScore->text(), "2");
  EXPECT_EQ(ui().scoreText->text(), "2");
  EXPECT_EQ(ui().txtScore->text(), "2");
  EXPECT_EQ(counted(), "2 kill");
  EXPECT_EQ(ui().txtMaxScore->text(), "2 New Best");
  EXPECT_EQ(store().get("scoreMax"), 2);
  EXPECT_EQ(store().get("TotalCash"), 12);
}

TEST_F(GameOver, TheNewBestBannerComesDownAtTheReplay) {
  dieWith(3);
  stepSeconds(4);
  // The banner's visibility is read through its parents, so a hidden ancestor counts as hidden
  // too.
  EXPECT_TRUE(find("HUD/NewBest")->activeInHierarchy());
  ASSERT_TRUE(closeAds()) << "the game-over interstitial";
  click("HUD/PaneLost/btnPlay");
  stepSeconds(1);
  EXPECT_FALSE(find("HUD/NewBest")->activeInHierarchy());
  stepSeconds(3);
  EXPECT_FALSE(find("HUD/NewBest")->activeInHierarchy()) << "and stays down through the match";
}

TEST_F(GameOver, ThePausePanelCountsThisMatchsKillsFromTheReplayOn) {
  GameManager::instance->enableAfterPlayBtn();  // as the play button's bindings do
  for (int i = 0; i < 26; ++i) ui().UpdateScore();
  Controil::instance->OnDie();
  stepSeconds(4);
  ASSERT_TRUE(closeAds()) << "the game-over interstitial";
  click("HUD/PaneLost/btnPlay");
  stepSeconds(1.2f);
  // Pausing is refused while no match is being played, so the test first makes sure that play has
  // begun.
  ASSERT_TRUE(ui().isPlay);
  ASSERT_TRUE(closeAds());
  click("HUD/btnPause");
  ASSERT_TRUE(GameManager::instance->pausePanel->activeSelf());
  EXPECT_EQ(ui().scoreText->text(), "0") << "not the last match's 26";
  EXPECT_EQ(ui().scoreText->text(), ui().txtScore->text());
}

// Presses around the second after Replay, while play has not begun again:
// only a press that drew the bow shoots, and one held across the start of play
// draws from where the pointer is then.
TEST_F(GameOver, APressHeldIntoPlayDrawsFromThereAndOneThatNeverDrewShootsNothing) {
  // A spot in the right-hand sixth that no button covers.
  Vec2 beside(1800, -1);
  // Tries heights from 40 to 1040 in steps of 40; beside.y stays negative until a spot is found,
  // which the assert below relies on.
  for (float y = 40; y < 1080 && beside.y < 0; y += 40)
    if (!engine().system<UISystem>()->hitTest(Vec2(1800, y))) beside.y = y;
  ASSERT_GE(beside.y, 0.f);
  struct Case {
    const char* what;
    float pressAfterReplay;    // seconds
    float releaseAfterReplay;  // seconds
    Vec2 pressAt, releaseAt;   // pixels
    bool shoots;
  } cases[] = {
      {"pressed and released before play", 0.05f, 0.6f, {1350, 700}, {1080, 610}, false},
      {"held across the start of play", 0.05f, 2.1f, {1350, 700}, {1080, 610}, true},
      {"pressed beside the aiming area, released in it", 1.5f, 2.1f, beside, {1080, 610}, false},
  };
  Controil::instance->OnDie();
  stepSeconds(4);
  ASSERT_TRUE(closeAds()) << "the game-over interstitial";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    click("HUD/PaneLost/btnPlay");
    ASSERT_FALSE(ui().isPlay);
    ASSERT_NE(Controil::instance, nullptr);
    // Replay leaves the instance null until the new archer starts, hence the assert before the
    // reference is taken.
    Controil& archer = *Controil::instance;
    // Follows the arrow nocked now, whatever archer.arrchy refers to after the shot.
    Handle<SceneObject> nocked = archer.arrchy;
    ASSERT_TRUE(nocked);
    stepSeconds(c.pressAfterReplay);
    ASSERT_EQ(engine().system<UISystem>()->hitTest(c.pressAt), nullptr) << "a press on the field";
    pointerDown(c.pressAt);
    step();
    stepSeconds(c.releaseAfterReplay - c.pressAfterReplay);
    // Play begins about a second after the replay: a release at 0.6 s comes before it, one at 2.1
    // s after it.
    ASSERT_EQ(ui().isPlay, c.releaseAfterReplay > 1.1f);
    pointerMove(c.releaseAt);
    step();
    pointerUp();
    step();
    auto* body = nocked->getComponent<Rigidbody2D>();
    // An arrow without a body counts as being at rest, so one that was not shot compares equal to
    // zero.
    const Vec2 v = body ? body->velocity() : Vec2(0, 0);
    EXPECT_EQ(v != Vec2(0, 0), c.shoots);
    if (c.shoots) {
      // Drawn back along the drag: the arrow leaves along the drag's reverse.
      const Camera* camera = Camera::main();
      const Vec3 from = camera->screenToWorld(c.pressAt), to = camera->screenToWorld(c.releaseAt);
      const float dragAngle = std::atan2(from.y - to.y, from.x - to.x), shotAngle = std::atan2(v.y, v.x);
      EXPECT_NEAR(shotAngle, dragAngle, 0.05f);
      // The speed is four times the drag's length in world units, held between 1 and 11: a drag of
      // 2 gives 8, and one of 3 gives 11 rather than 12.
      EXPECT_NEAR(archer.speed, std::clamp(4 * glm::distance(Vec2(from.x, from.y), Vec2(to.x, to.y)), 1.f, 11.f), 1e-3f);
    }
    // Ends this match so that the next case finds the game-over screen and its play button again.
    Controil::instance->OnDie();
    stepSeconds(4);
    ASSERT_TRUE(closeAds());
  }
}

TEST_F(GameOver, TheReplaysRefillWinsOverABarChangeStillRunning) {
  dieWith(1);
  stepSeconds(4);
  ASSERT_TRUE(closeAds()) << "the game-over interstitial";
  // An enemy arrow strikes the fallen archer's head just before the replay:
  // its bar change outlasts the refill.
  ui().startBarChange(-150);
  // Three frames get the old change under way, so that it overlaps the refill; if it went on, the
  // bar would end below 100.
  step(3);
  click("HUD/PaneLost/btnPlay");
  stepSeconds(3);  // the bar moves one step a frame
  EXPECT_EQ(ui().sliderHp->value(), 100.f);
  EXPECT_EQ(Controil::instance->checkDie, 100);
}

// 2147483640 + 30 is 23 more than a 32-bit int can hold, so the total has to stop at 2147483647
// instead of wrapping. It is read without a step, as the cash is added at the death itself.
TEST_F(GameOver, CashStopsAtTheLargestStorableNumber) {
  store().set("TotalCash", 2147483640);
  dieWith(30);
  EXPECT_EQ(store().get("TotalCash"), 2147483647);
}

class StoredCharacter : public testing_support::GameFixture {};

TEST_F(StoredCharacter, TheFirstFrameAlreadyShowsTheStoredCharacterInPlace) {
  for (const int stored : {0, 1}) {
    SCOPED_TRACE(stored);
    PersistentStore::current().set("SelectPlayer", stored);
    // With 0 stored this would be a first run, which brings up the how-to-play hint.
    PersistentStore::current().set("Howplay", 1);
    ASSERT_EQ(loadScene("scene1"), "");
    step();  // the first frame, as drawn
    std::vector<Controil*> archers;
    for (Controil* c : engine().findComponents<Controil>())
      if (!c->object().isDestroyed()) archers.push_back(c);
    ASSERT_EQ(archers.size(), 1u) << "one archer on the first picture";
    EXPECT_EQ(archers[0]->bladePlayerBool, stored == 1);
    EXPECT_EQ(Controil::instance, archers[0]);
    const Vec3 spot = Uimanager::instance->positionplayer->position();
    EXPECT_NEAR(archers[0]->object().transform().position().x, spot.x, 1e-3f) << "standing in its place";
  }
}

// Uses 7 so that a place testing for exactly 1 would disagree with one testing for anything but 0.
// The menu picture, the badges, the first match and the replay must agree on the character.
TEST_F(StoredCharacter, AnyValueOtherThanZeroIsTheBladeCharacterEverywhere) {
  PersistentStore::current().set("SelectPlayer", 7);
  PersistentStore::current().set("Howplay", 1);
  ASSERT_EQ(loadScene("scene1"), "");
  step(5);
  EXPECT_TRUE(find("HUD/Menu/CharacterChoice/BladePicture")->activeSelf());
  ASSERT_NE(Controil::instance, nullptr);
  EXPECT_TRUE(Controil::instance->bladePlayerBool) << "the first match";
  click("HUD/Menu/btnStart");
  EXPECT_TRUE(find("HUD/BladeBadge")->activeSelf());
  EXPECT_FALSE(find("HUD/ArrowBadge")->activeSelf());
  ASSERT_TRUE(closeAds());
  stepSeconds(0.5f);
  Controil::instance->OnDie();
  stepSeconds(3);
  ASSERT_TRUE(closeAds());
  stepSeconds(1);
  click("HUD/PaneLost/btnPlay");
  step();
  ASSERT_NE(Controil::instance, nullptr);
  EXPECT_TRUE(Controil::instance->bladePlayerBool) << "the replay";
  EXPECT_EQ(PersistentStore::current().get("SelectPlayer"), 7) << "the stored value is left as it is";
}

// What the game's singletons show a component that starts in the frame of a
// replay, before the new archer's own start.
class ArcherProbe : public Component {
  QUIVER_COMPONENT(ArcherProbe)
 public:
  Controil* atStart = nullptr;
  // Keeps what this start call saw; by the time the test looks, the new archer has become the
  // instance.
  void start() override { atStart = Controil::instance; }
};

// A replay destroys the dead archer and copies a new one, whose start (where
// it becomes Controil::instance) comes in the next start calls. Whatever runs
// in between, as a component starting then (a healing particle taking its
// target, a runner its goal), finds no archer rather than the dead copy.
TEST_F(GameOver, TheFrameOfAReplayShowsNoDeadArcher) {
  dieWith(0);
  stepSeconds(4);
  Handle<Controil> dead(Controil::instance);
  // Created just before the replay, so that its start falls in the following frame. An earlier
  // probe would already have started and seen the dead archer.
  auto* probe = engine().createObject("Probe")->addComponent<ArcherProbe>();
  ui().Replay();
  EXPECT_TRUE(dead) << "still in memory until the end of the frame";
  EXPECT_EQ(Controil::instance, nullptr);
  step();
  EXPECT_FALSE(dead);
  EXPECT_EQ(probe->atStart, nullptr) << "the dead copy";
  ASSERT_NE(Controil::instance, nullptr);
  EXPECT_EQ(Controil::instance->checkDie, 100);
}

}  // namespace
