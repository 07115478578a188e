/*
 * Checks when a rewarded video pays, what its card says, and when the video at the start is asked
 * for. One fixture builds single components without a scene and hands them results directly or
 * lets the service answer; the other loads the game scene and plays through the start video to the
 * menu's button. Both judge payment by the stored cash total. Videos need time to load, so the
 * steps between closing one card and clicking for the next matter.
 */
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "engine/platform/Ads.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Settings.h"
#include "engine/render/ui/Text.h"
#include "engine/store/PersistentStore.h"
#include "game/ads/AdsAtStart.h"
#include "game/ads/RewardVideo.h"
#include "game/menus/GameManager.h"

using namespace engine;
using game::AdsAtStart;
using game::GameManager;
using game::RewardVideo;

namespace {

class Rewards : public testing_support::GameFixture {
 protected:
  RewardVideo* reward() { return engine().createObject("Reward")->addComponent<RewardVideo>(); }
  // Read from the store rather than from a label; tests that set no total expect 0 here.
  int cash() { return PersistentStore::current().get("TotalCash"); }
};

// Starting from 35 shows that the reward is added to the total and does not replace it: 35 + 20 =
// 55, a skipped video leaves 55, and a second finished one gives 75.
TEST_F(Rewards, OnlyAFinishedVideoPaysTwentyEachTime) {
  PersistentStore::current().set("TotalCash", 35);
  RewardVideo* r = reward();
  r->HandleShowResult(VideoResult::Finished);
  EXPECT_EQ(cash(), 55);
  EXPECT_TRUE(logged("Video completed - Offer a reward to the player"));
  r->HandleShowResult(VideoResult::Skipped);
  EXPECT_EQ(cash(), 55);
  EXPECT_TRUE(logged("Video was skipped - Do NOT reward the player"));
  r->HandleShowResult(VideoResult::Finished);
  EXPECT_EQ(cash(), 75) << "two finished videos pay 40";
}

TEST_F(Rewards, AVideoThatCannotShowReportsItsFailure) {
  // With a fill of 0 no video becomes ready, so the request has to end in the failure result
  // within the second stepped below.
  Settings::set("ads.fill", 0);
  reward()->ShowRewardedVideo();
  stepSeconds(1);
  EXPECT_TRUE(logged("Video failed to show"));
  EXPECT_EQ(cash(), 0);
}

// How many default videos were asked for.
int defaultShows() {
  // Counts requests in the platform's record, not cards on screen; each matching entry adds one.
  // The JSON is held in a named local so that it outlives the loop over its entries.
  int n = 0;
  const Json record = Platform::current().toJson();
  for (const auto& ad : record["ads"]) n += ad["operation"] == "ShowDefaultVideo";
  return n;
}

TEST_F(Rewards, TheStartVideoWaitsForAReadyVideo) {
  Settings::set("ads.fill", 0);
  engine().createObject("Start")->addComponent<AdsAtStart>();
  stepSeconds(3);
  EXPECT_EQ(defaultShows(), 0) << "never ready, never shown";
}

TEST_F(Rewards, TheStartVideoIsAskedForOnceWhileTheServiceStaysReady) {
  engine().createObject("Start")->addComponent<AdsAtStart>();
  // Long enough for a component that asked again on every frame or every few seconds to be caught.
  stepSeconds(15);
  EXPECT_EQ(defaultShows(), 1);
}

// A run of the game scene from its start: the start video, then the menu's
// "+20" button.
class StartOfRun : public testing_support::GameFixture {
 protected:
  // Only one frame has run when a test begins, so no video has loaded yet; tests that need one
  // step 1.2 seconds first.
  void SetUp() override {
    ASSERT_TRUE(openMenu());
  }
  int cash() { return PersistentStore::current().get("TotalCash"); }
};

TEST_F(StartOfRun, TheStartVideoShowsThenPlusTwentyPaysTwentyOnce) {
  stepSeconds(1.2f);
  EXPECT_EQ(defaultShows(), 1) << "the start video, as soon as one is ready";
  ASSERT_TRUE(closeAds(8));
  EXPECT_EQ(cash(), 0) << "the start video pays nothing";
  stepSeconds(1.2f);  // the next video loads
  click("HUD/Menu/btnVideo");
  EXPECT_TRUE(adCardUp());
  ASSERT_TRUE(closeAds(8));
  stepSeconds(0.5f);
  EXPECT_EQ(cash(), 20);
  EXPECT_FALSE(logged("Video failed to show"));
  // The menu's label has to follow the stored total without a reload of the scene.
  EXPECT_EQ(GameManager::instance->totalCash->text(), "20");
  stepSeconds(2);
  EXPECT_EQ(cash(), 20) << "paid once";
}

// What the card of a video says, from its start to its end.
std::string cardWords() {
  // Needs the rewarded video service and its card to exist, so callers first assert that a card is
  // up.
  SceneObject* card = RewardedVideoService::current()->object().findChild("AdCard")->findChild("Card");
  std::string words;
  for (const char* part : {"Message", "Countdown"}) words += card->findChild(part)->getComponent<Text>()->text() + " | ";
  return words;
}

TEST_F(StartOfRun, OnlyTheVideoThatPaysPromisesAReward) {
  stepSeconds(1.2f);
  ASSERT_TRUE(adCardUp()) << "the start video";
  // The words are taken at the start and again six seconds in, because the card's text changes as
  // the video runs. Searching for "eward" matches the word with a capital or a small first letter.
  std::string said = cardWords();
  stepSeconds(6);
  said += cardWords();
  EXPECT_EQ(said.find("eward"), std::string::npos) << said;
  EXPECT_NE(said.find("video"), std::string::npos) << "it says what it is: " << said;
  ASSERT_TRUE(closeAds(8));
  EXPECT_EQ(cash(), 0);
  stepSeconds(1.2f);
  click("HUD/Menu/btnVideo");
  ASSERT_TRUE(adCardUp());
  said = cardWords();
  stepSeconds(6);
  said += cardWords();
  EXPECT_NE(said.find("Reward earned"), std::string::npos) << said;
  ASSERT_TRUE(closeAds(8));
  stepSeconds(0.5f);
  EXPECT_EQ(cash(), 20) << "and it keeps its promise";
}

TEST_F(StartOfRun, WithNoVideoReadyThePlayerIsToldSo) {
  click("HUD/Menu/btnVideo");  // at once: nothing has loaded yet
  // The failure and the notice must both come within these two frames, with no wait for a video to
  // load.
  step(2);
  EXPECT_TRUE(logged("Video failed to show"));
  EXPECT_TRUE(find("HUD/Menu/VideoNotice")->activeInHierarchy());
  stepSeconds(3);
  EXPECT_FALSE(find("HUD/Menu/VideoNotice")->activeInHierarchy()) << "a short notice";
  EXPECT_EQ(cash(), 0);
}

TEST_F(StartOfRun, AVideoFinishedAfterTheSceneWasReloadedStillPays) {
  stepSeconds(1.2f);
  ASSERT_TRUE(closeAds(8));
  stepSeconds(1.2f);
  click("HUD/Menu/btnVideo");
  ASSERT_TRUE(adCardUp());
  // Called directly, since the card lies over the menu. The video's result then arrives after the
  // reload, and the payment is checked in the store, which outlives the scene's objects.
  GameManager::instance->homeBtn();  // from the console
  step();
  ASSERT_TRUE(closeAds(8));
  stepSeconds(0.5f);
  EXPECT_EQ(cash(), 20);
  EXPECT_TRUE(logged("Video completed - Offer a reward to the player"));
}

TEST_F(Rewards, TheRewardStopsAtTheLargestStorableCash) {
  // Seven below the largest 32-bit signed value: adding 20 would pass it by 13, so the total has
  // to stop at 2147483647 instead of wrapping to a negative number.
  PersistentStore::current().set("TotalCash", 2147483640);
  reward()->HandleShowResult(VideoResult::Finished);
  EXPECT_EQ(cash(), 2147483647);
}

}  // namespace
