#include <gtest/gtest.h>

#include "GameFixture.h"
#include "engine/platform/Ads.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Settings.h"
#include "engine/store/PersistentStore.h"
#include "game/ads/RewardVideo.h"

using namespace engine;
using game::AdsAtStart;
using game::RewardVideo;

namespace {

class Rewards : public testing_support::GameFixture {
 protected:
  RewardVideo* reward() { return engine().createObject("Reward")->addComponent<RewardVideo>(); }
  int cash() { return PersistentStore::current().get("TotalCash"); }
};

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
  Settings::set("ads.fill", 0);
  reward()->ShowRewardedVideo();
  stepSeconds(1);
  EXPECT_TRUE(logged("Video failed to show"));
  EXPECT_EQ(cash(), 0);
}

// How many default videos were asked for.
int defaultShows() {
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
  stepSeconds(15);
  EXPECT_EQ(defaultShows(), 1);
}

}  // namespace
