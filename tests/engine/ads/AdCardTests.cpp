/*
 * Checks who receives pointer input while an ad card is up, and after it has gone. A component
 * records what game code reads of the pointer, and a full-screen button lies under the cards, so
 * any touch that leaks through shows up as a count. The tests load an ad by stepping frames, show
 * it, tap it by screen position, and then compare those counts with zero. Fresh taps after a close
 * show that the game gets its input back. Steps matter throughout, since loads and the card's
 * controls need frames to pass.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AdsFixture.h"
#include "engine/render/ui/Button.h"
#include "engine/render/ui/Canvas.h"
#include "engine/render/ui/Image.h"
#include "engine/render/ui/RectTransform.h"
#include "engine/render/ui/Text.h"
#include "engine/render/ui/UISystem.h"

using namespace engine;

namespace {

// What game code reads of the pointer, frame by frame.
class GamePointer : public Component {
  QUIVER_COMPONENT(GamePointer)
 public:
  int presses = 0, releases = 0, framesDown = 0;
  std::vector<Vec2> positions;
  static void describe(TypeBuilder<GamePointer>&) {}
  // Adds one position per update and counts the flags as 0 or 1, so a press held for three updates
  // would give framesDown 3 but presses 1.
  void update() override {
    const Pointer& p = engine().pointer();
    presses += p.pressedThisFrame;
    releases += p.releasedThisFrame;
    framesDown += p.down;
    positions.push_back(p.position);
  }
};

// The engine owns the UI system, the recorder and the button, and the fixture only keeps plain
// pointers to them. Each test adds its own ad service after this setup.
class AdCards : public testing_support::AdsFixture {
 protected:
  AdCards() {
    ui = &engine().addSystem(std::make_unique<UISystem>());
    game = engine().createObject("Game")->addComponent<GamePointer>();
    // The game's own UI: a full-screen button under everything the card covers.
    SceneObject* canvas = engine().createObject("Hud");
    canvas->addComponent<RectTransform>()->stretch();
    canvas->addComponent<Canvas>()->sortingOrder = 100;
    SceneObject* shoot = engine().createObject("Shoot", canvas);
    shoot->addComponent<RectTransform>()->stretch();
    // The button has to be able to take hits, or a click count of zero would prove nothing about
    // the card above it.
    shoot->addComponent<Image>()->raycastTarget = true;
    hudButton = shoot->addComponent<Button>();
  }

  // Taps the centre of the object on screen, so the press goes through hit testing like a real
  // one. When the path is not found the assertion leaves only this helper, and the test carries
  // on.
  void click(const std::string& path) {
    SceneObject* o = engine().findByPath(path);
    ASSERT_NE(o, nullptr) << path;
    tap(ui->screenCenter(*o));
  }
  // Looks for the card in the path of the topmost hit, whichever service it belongs to. Hitting
  // nothing counts as not owned.
  bool cardOwns(Vec2 at) {
    SceneObject* hit = ui->hitTest(engine(), at);
    return hit && hit->path().find("/AdCard") != std::string::npos;
  }

  UISystem* ui = nullptr;
  GamePointer* game = nullptr;
  Button* hudButton = nullptr;
};

TEST_F(AdCards, ACardTakesEveryTouchWhileUpAndClosesAtTimeScaleZero) {
  // Set before the service exists, so the load, the close delay and the closing tap all have to
  // work while scaled time stands still.
  engine().setTimeScale(0);
  auto* ads = addService<PreloadingInterstitialService>("Ads");
  step(6);
  ads->ShowInterstitial();
  ASSERT_TRUE(ads->showing());
  step();

  const std::vector<Vec2> spots{{5, 5}, {960, 540}, {1900, 1070}, {300, 900}};
  for (Vec2 at : spots) {
    EXPECT_TRUE(cardOwns(at)) << at.x << "," << at.y;
    tap(at);
    pointerMove(at + Vec2{40, -30});
    step();
  }
  step(3);  // the close control is up by now
  ASSERT_TRUE(ads->card().closeShown());
  click("Ads/AdCard/Card/Close");
  EXPECT_FALSE(ads->showing());
  // A copy taken before the next step, because the recorder keeps adding positions and later ones
  // may follow the real pointer again.
  std::vector<Vec2> seenUnderTheCard = game->positions;
  step();

  EXPECT_EQ(game->presses, 0);
  EXPECT_EQ(game->releases, 0);
  EXPECT_EQ(game->framesDown, 0);
  EXPECT_EQ(hudButton->clickCount(), 0);
  for (Vec2 p : seenUnderTheCard) EXPECT_EQ(p, seenUnderTheCard.front()) << "moves under a card stay hidden";

  tap({960, 540});  // the card is gone: touches reach the game again
  EXPECT_EQ(game->presses, 1);
  EXPECT_EQ(game->releases, 1);
  EXPECT_EQ(hudButton->clickCount(), 1);
  EXPECT_EQ(engine().timeScale(), 0);
}

TEST_F(AdCards, APressHeldOnTheCardStaysHiddenAfterItCloses) {
  auto* ads = addService<PreloadingInterstitialService>("Ads");
  step(6);
  ads->ShowInterstitial();
  step();
  pointerDown({700, 300});
  step(4);
  // Closed through the service rather than by a click, so the press that began on the card is
  // still down when the card goes. Its move and release must stay hidden too, and only the next
  // press belongs to the game.
  ads->CloseAd();  // the card goes while the press is held
  ASSERT_FALSE(ads->showing());
  pointerMove({900, 500});
  step(2);
  pointerUp();
  step(2);
  EXPECT_EQ(game->presses, 0);
  EXPECT_EQ(game->releases, 0) << "closing a card must never shoot";
  EXPECT_EQ(game->framesDown, 0);
  EXPECT_EQ(hudButton->clickCount(), 0);

  tap({900, 500});
  EXPECT_EQ(game->presses, 1);
  EXPECT_EQ(game->releases, 1);
}

TEST_F(AdCards, AVideoCardIsSkippedAndClosedByClicks) {
  auto* ads = addService<RewardedVideoService>("Ads");
  step(6);
  std::vector<VideoResult> results;
  auto onResult = [&](VideoResult r) { results.push_back(r); };

  ads->ShowRewardedVideo("rewardedVideo", onResult);
  step();
  SceneObject* skip = engine().findByPath("Ads/AdCard/Card/Skip");
  ASSERT_NE(skip, nullptr);
  // The position is taken while the control is still hidden, so the early tap lands exactly where
  // it will appear.
  Vec2 skipAt = ui->screenCenter(*skip);
  tap(skipAt);  // too early: the skip control is not there yet
  EXPECT_TRUE(ads->showing());
  step(2);
  ASSERT_TRUE(ads->card().skipShown());
  click("Ads/AdCard/Card/Skip");
  EXPECT_FALSE(ads->showing());
  step(6);  // the next video loads
  EXPECT_EQ(results, std::vector<VideoResult>{VideoResult::Skipped});

  ads->ShowRewardedVideo("rewardedVideo", onResult);
  step(11);
  ASSERT_TRUE(ads->card().closeShown());
  EXPECT_EQ(engine().findByPath("Ads/AdCard/Card/Countdown")->getComponent<Text>()->text(), "Reward earned");
  click("Ads/AdCard/Card/Close");
  // Far more frames than a result needs, so a second result for the same video would turn up in
  // the list.
  step(30);
  EXPECT_EQ(results, (std::vector<VideoResult>{VideoResult::Skipped, VideoResult::Finished}));
  EXPECT_EQ(game->presses + game->releases, 0);
}

// Both cards are up at once, and the interstitial was shown last. The start of the hit's path
// tells which service's card is on top, and closing that one must uncover the video's card without
// ending it.
TEST_F(AdCards, TheNewestCardIsOnTop) {
  auto* video = addService<RewardedVideoService>("Video");
  auto* interstitial = addService<PreloadingInterstitialService>("Interstitial");
  step(6);
  video->ShowDefaultVideo();
  interstitial->ShowInterstitial();
  step(4);
  EXPECT_TRUE(cardOwns({960, 540}));
  SceneObject* hit = ui->hitTest(engine(), {960, 540});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->path().rfind("Interstitial/", 0), 0u) << hit->path();
  click("Interstitial/AdCard/Card/Close");
  EXPECT_FALSE(interstitial->showing());
  EXPECT_TRUE(video->showing());
  // The hit test is repeated because the earlier hit belongs to the card that has just closed.
  hit = ui->hitTest(engine(), {960, 540});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->path().rfind("Video/", 0), 0u) << hit->path();
}

}  // namespace
