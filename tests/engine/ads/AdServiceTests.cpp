/*
 * Steps three ad services through simulated 0.1 s frames and checks what a caller sees: cards
 * opening and closing, results handed to callbacks, and the records and log lines left behind.
 * Tests that change an ads setting do so before they add the service. Loads, control delays and
 * results move on only as frames pass, so requests alternate with step calls. A load takes five
 * frames, and a service that loads by itself needs one frame before that to start, hence the many
 * step(6) calls. CloseAd and SkipAd work only once their control is on the card.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdsFixture.h"

using namespace engine;
using Strings = std::vector<std::string>;

namespace {

// Gives the plain tests their suite name; RewardedResult derives from it to add parameters to the
// same fixture.
class Ads : public testing_support::AdsFixture {};

// --- location interstitials ---------------------------------------------------

TEST_F(Ads, PreparedLocationShowsACardThatClosesAfterItsDelay) {
  auto* ads = addService<LocationInterstitialService>();
  step();
  ads->Prepare("Pause");
  // Four frames are 0.4 s of the 0.5 s load, so it is still running; the fifth frame completes it.
  step(4);
  EXPECT_TRUE(ads->isLoading("Pause"));
  step();
  ASSERT_TRUE(ads->isLoaded("Pause"));

  ads->Show("Pause");
  EXPECT_TRUE(ads->showing());
  EXPECT_EQ(ads->showingLocation(), "Pause");
  EXPECT_FALSE(ads->isLoaded("Pause")) << "a shown interstitial is used up";
  // 0.2 s is short of the 0.3 s close delay, so the press below must be ignored. Two more frames
  // pass the delay, and the same call then closes the card.
  step(2);
  EXPECT_FALSE(ads->card().closeShown());
  ads->CloseAd();
  EXPECT_TRUE(ads->showing()) << "close pressed before its control shows";
  step(2);
  ASSERT_TRUE(ads->card().closeShown());
  ads->CloseAd();
  EXPECT_FALSE(ads->showing());
  EXPECT_EQ(records("LocationInterstitial"),
            (Strings{"Prepare Pause loading", "Load Pause loaded", "Show Pause shown", "Close Pause closed"}));
}

// A failed Show acts as a Prepare for its location and does not show the ad later by itself: the
// caller has to ask again. Each location has its own slot, so the loaded "Pause" ad does not serve
// "Menu". No frame runs after the "Menu" request, which is why its load has no completion record.
TEST_F(Ads, ShowWithNothingLoadedStartsALoadAndShowsNothing) {
  auto* ads = addService<LocationInterstitialService>();
  step();
  ads->Show("Pause");
  EXPECT_FALSE(ads->showing());
  ads->Show("Pause");
  step(5);
  ads->Show("Menu");  // another location has nothing of its own
  EXPECT_FALSE(ads->showing());
  ads->Show("Pause");
  EXPECT_TRUE(ads->showing());
  EXPECT_EQ(records("LocationInterstitial"),
            (Strings{"Show Pause not loaded: loading", "Show Pause not loaded: still loading", "Load Pause loaded",
                     "Show Menu not loaded: loading", "Show Pause shown"}));
}

// The pause screen shows one and prepares the next while the card is up.
TEST_F(Ads, PrepareDuringAShowLoadsTheNext) {
  auto* ads = addService<LocationInterstitialService>();
  step();
  ads->Prepare("Pause");
  step(5);
  ads->Show("Pause");
  ads->Prepare("Pause");
  // Refused because the first card is still up. The refusal must not disturb the load that Prepare
  // has just started, which finishes behind the card and can be shown in the same frame as the
  // close.
  ads->Show("Pause");
  step(5);
  EXPECT_TRUE(ads->isLoaded("Pause"));
  ads->CloseAd();
  ads->Show("Pause");
  EXPECT_TRUE(ads->showing());
  EXPECT_TRUE(recorded("LocationInterstitial", "Show Pause not shown: a card is up"));
}

// An empty name must not become a slot of its own: neither call may start a load, and ten frames
// would be enough for one to finish.
TEST_F(Ads, AnUnnamedLocationIsRefused) {
  auto* ads = addService<LocationInterstitialService>();
  step();
  ads->Prepare("");
  ads->Show("");
  step(10);
  EXPECT_FALSE(ads->showing());
  EXPECT_EQ(ads->loadsStarted(), 0);
  EXPECT_TRUE(loggedContaining("needs a location name"));
}

// --- fill -----------------------------------------------------------------------

TEST_F(Ads, FillZeroMeansNothingEverLoads) {
  // Seven frames a round let each five-frame load come back empty and the owed result arrive
  // before the next round. Only ShowRewardedVideo is given a callback, so ten rounds give exactly
  // ten failures, with none added by ShowDefaultVideo.
  Settings::set("ads.fill", 0);
  auto* location = addService<LocationInterstitialService>();
  auto* preloading = addService<PreloadingInterstitialService>();
  auto* video = addService<RewardedVideoService>();
  std::vector<VideoResult> results;
  for (int i = 0; i < 10; ++i) {
    location->Prepare("Pause");
    location->Show("Pause");
    preloading->ShowInterstitial();
    EXPECT_FALSE(video->IsDefaultVideoReady());
    video->ShowDefaultVideo();
    video->ShowRewardedVideo("rewardedVideo", [&](VideoResult r) { results.push_back(r); });
    step(7);
    EXPECT_FALSE(location->showing() || preloading->showing() || video->showing());
  }
  EXPECT_EQ(results, std::vector<VideoResult>(10, VideoResult::Failed));
  // A rewarded load belongs to no placement, so the middle part of its record is empty and two
  // spaces remain.
  EXPECT_TRUE(recorded("RewardedVideo", "Load  no fill"));
  EXPECT_FALSE(recorded("LocationInterstitial", "Load Pause loaded"));
}

// Fill is spread by a fixed pattern and not drawn at random, so the outcomes can be listed
// exactly: at 0.5 the first and third loads fill, the second and fourth do not.
TEST_F(Ads, PartialFillSkipsLoadsEvenly) {
  Settings::set("ads.fill", 0.5);
  auto* ads = addService<LocationInterstitialService>();
  step();
  Strings outcomes;
  for (int i = 0; i < 4; ++i) {
    ads->Prepare("Pause");
    step(5);
    outcomes.push_back(ads->isLoaded("Pause") ? "loaded" : "no fill");
    ads->Show("Pause");
    if (ads->showing()) {
      // Wait out the 0.3 s close delay. An earlier CloseAd would be ignored, and the card left up
      // would block the Show of later rounds.
      step(3);
      ads->CloseAd();
    }
  }
  EXPECT_EQ(outcomes, (Strings{"loaded", "no fill", "loaded", "no fill"}));
}

// Bad values are pulled into range and logged by setting name, and the service keeps working. A
// fill of 7 still loads, and a load time of -3 s completes in the one frame stepped here.
TEST_F(Ads, OutOfRangeSettingsAreClampedWithAWarning) {
  Settings::set("ads.fill", 7);
  Settings::set("ads.loadSeconds", -3);
  auto* ads = addService<LocationInterstitialService>();
  step();
  ads->Prepare("Pause");
  step();
  EXPECT_TRUE(ads->isLoaded("Pause")) << "a negative load time loads in the next frame";
  EXPECT_TRUE(loggedContaining("\"ads.fill\""));
  EXPECT_TRUE(loggedContaining("\"ads.loadSeconds\""));
}

// --- rewarded videos ------------------------------------------------------------

enum class Ending { Close, Skip, None };
// One way for a rewarded request to end. The wait must reach the control that is pressed: 1.1 s is
// past the end of the 1 s video for Close, 0.5 s is past the 0.4 s delay for Skip.
struct ResultCase {
  const char* name;
  float fill;
  float waitSeconds;  // after the show, before the press
  Ending press;
  VideoResult expected;
};
// googletest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of its raw bytes, so it has to stay in the namespace of ResultCase.
void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }

class RewardedResult : public Ads, public ::testing::WithParamInterface<ResultCase> {};

// The contract with game code: a request yields one result, never from inside the call that caused
// it. Pressed videos report in the frame right after the press; a refused request reports in some
// frame after the request.
TEST_P(RewardedResult, ExactlyOneResultInALaterFrame) {
  const ResultCase& c = GetParam();
  Settings::set("ads.fill", c.fill);
  auto* ads = addService<RewardedVideoService>();
  step(6);  // the first video has loaded (when anything fills)

  std::vector<VideoResult> results;
  std::vector<uint64_t> frames;
  // Ask from the caller's tick, which runs before the service's tick in the same frame. A service
  // that delivered on its own next tick would answer in this very frame, and the frame comparison
  // below would catch it.
  uint64_t asked = inFrame([&] {
    ads->ShowRewardedVideo("rewardedVideo", [&](VideoResult r) {
      results.push_back(r);
      frames.push_back(engine().time().frameCount);
    });
    EXPECT_TRUE(results.empty()) << "no result inside the request";
  });
  stepSeconds(c.waitSeconds);
  uint64_t pressed = inFrame([&] {
    if (c.press == Ending::Close) ads->CloseAd();
    if (c.press == Ending::Skip) ads->SkipAd();
  });
  // Without a press the request has already failed during the wait, so its result is in by now and
  // this check does not apply.
  if (c.press != Ending::None) {
    EXPECT_TRUE(results.empty()) << "no result in the frame of the press";
  }
  // Three more seconds give a wrongly repeated result time to show up before the count is checked.
  step(30);

  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], c.expected);
  EXPECT_GT(frames[0], asked);
  if (c.press != Ending::None) {
    EXPECT_EQ(frames[0], pressed + 1);
  }
  EXPECT_FALSE(ads->showing());
  EXPECT_EQ(ads->resultsOwed(), 0);
  EXPECT_TRUE(recorded("RewardedVideo", std::string("Result rewardedVideo ") + videoResultName(c.expected)));
}

// Test names may hold only letters, digits and underscores, so "failed with fill 0" becomes
// "failed_with_fill_0". The cast is needed because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, RewardedResult,
    ::testing::Values(ResultCase{"finished", 1, 1.1f, Ending::Close, VideoResult::Finished},
                      ResultCase{"skipped", 1, 0.5f, Ending::Skip, VideoResult::Skipped},
                      ResultCase{"failed with fill 0", 0, 0.5f, Ending::None, VideoResult::Failed}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// Checks the controls at 0.3 s, 0.5 s and 1.1 s of video time: none, then skip alone, then close
// alone. Presses without a visible control must change nothing, so the handler still runs just
// once, after the final close.
TEST_F(Ads, SkipShowsAfterItsDelayAndCloseOnlyAtTheEnd) {
  auto* ads = addService<RewardedVideoService>();
  step(6);
  int calls = 0;
  ads->ShowRewardedVideo("rewardedVideo", [&](VideoResult) { ++calls; });
  step(3);
  EXPECT_FALSE(ads->card().skipShown());
  EXPECT_FALSE(ads->card().closeShown());
  step(2);
  EXPECT_TRUE(ads->card().skipShown());
  ads->CloseAd();  // no close control yet
  EXPECT_TRUE(ads->showing());
  step(6);
  EXPECT_TRUE(ads->card().videoEnded());
  EXPECT_TRUE(ads->card().closeShown());
  EXPECT_FALSE(ads->card().skipShown()) << "an ended video can only be closed";
  ads->SkipAd();
  EXPECT_TRUE(ads->showing());
  ads->CloseAd();
  step();
  EXPECT_EQ(calls, 1);
}

// After one frame the first load has only begun, so the early request fails without waiting for
// it. That load carries on, and five frames later the second request shows; its video is still up
// at the end, so only the failure has been reported.
TEST_F(Ads, AVideoRequestedTooEarlyFailsAndTheNextOneShows) {
  auto* ads = addService<RewardedVideoService>();
  step();
  std::vector<VideoResult> results;
  auto onResult = [&](VideoResult r) { results.push_back(r); };
  ads->ShowRewardedVideo("rewardedVideo", onResult);
  EXPECT_FALSE(ads->showing());
  step(5);
  ads->ShowRewardedVideo("rewardedVideo", onResult);
  EXPECT_TRUE(ads->showing());
  EXPECT_EQ(results, std::vector<VideoResult>{VideoResult::Failed});
}

// The results come in the order the requests end, not the order they were made: the refused one
// reports while the first video is still playing.
TEST_F(Ads, ARequestWhileAVideoIsUpFailsAndTheFirstStillEnds) {
  auto* ads = addService<RewardedVideoService>();
  step(6);
  std::vector<std::string> results;
  ads->ShowRewardedVideo("first", [&](VideoResult r) { results.push_back(std::string("first ") + videoResultName(r)); });
  ads->ShowRewardedVideo("second", [&](VideoResult r) { results.push_back(std::string("second ") + videoResultName(r)); });
  step(5);
  ads->SkipAd();
  step(20);
  EXPECT_EQ(results, (Strings{"second failed", "first skipped"}));
}

TEST_F(Ads, AResultHandlerMayAskForTheNextVideo) {
  auto* ads = addService<RewardedVideoService>();
  step(6);
  std::vector<VideoResult> results;
  // A std::function and not an auto lambda, because the handler has to name itself to pass itself
  // on. The size check limits it to one further request; otherwise each failure would ask again.
  std::function<void(VideoResult)> again = [&](VideoResult r) {
    results.push_back(r);
    if (results.size() == 1) ads->ShowRewardedVideo("rewardedVideo", again);
  };
  ads->ShowRewardedVideo("rewardedVideo", again);
  step(5);
  ads->SkipAd();
  // Delivers the skip and runs the handler, whose new request fails since the next video has not
  // loaded. That failure must wait for another frame, even though it was asked for while results
  // were being handed out.
  step();
  ASSERT_EQ(results.size(), 1u) << "the second request's result waits for a later frame";
  step();
  EXPECT_EQ(results, (std::vector<VideoResult>{VideoResult::Skipped, VideoResult::Failed}));
}

// The optional owner ties a handler to a component's lifetime. Once the owner is destroyed the
// result is still recorded, but the callback, which could reach into dead objects, is skipped with
// a log line.
TEST_F(Ads, AHandlerWhoseOwnerIsGoneIsNotCalled) {
  auto* ads = addService<RewardedVideoService>();
  SceneObject* shop = engine().createObject("Shop");
  Component* owner = shop->addComponent<testing_support::RunOnce>();
  step(6);
  int calls = 0;
  ads->ShowRewardedVideo("rewardedVideo", [&](VideoResult) { ++calls; }, owner);
  step(5);
  engine().destroy(shop);  // the scene goes while the video is up
  ads->SkipAd();
  step(3);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(recorded("RewardedVideo", "Result rewardedVideo skipped"));
  EXPECT_TRUE(loggedContaining("its owner is gone"));
}

// Nothing ticks a destroyed service again, and at the end of a run the
// handlers' owners may be gone: what it owes is recorded, never called.
TEST_F(Ads, ADestroyedServiceDropsWhatItOwesWithoutCallingAnyone) {
  auto* ads = addService<RewardedVideoService>();
  step(6);
  int calls = 0;
  ads->ShowRewardedVideo("shown", [&](VideoResult) { ++calls; });
  // Refused because a video is up, but its failure is due only in a later frame, so the service
  // owes two results when it is destroyed.
  ads->ShowRewardedVideo("refused", [&](VideoResult) { ++calls; });
  engine().destroy(&ads->object());
  EXPECT_EQ(RewardedVideoService::current(), nullptr);
  step(3);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(recorded("RewardedVideo", "Result shown dropped: service destroyed"));
  EXPECT_TRUE(recorded("RewardedVideo", "Result refused dropped: service destroyed"));
  EXPECT_TRUE(loggedContaining("2 result(s) owed"));
}

// At the run's orderly end a video still up is how the player left: the
// dropped result is recorded and logged, not warned about.
TEST_F(Ads, AnOrderlyEndWithAVideoUpDropsItsResultWithoutAWarning) {
  auto* ads = addService<RewardedVideoService>();
  step(6);
  ads->ShowRewardedVideo("shown", [](VideoResult) {});
  ASSERT_TRUE(ads->showing());
  Platform::current().setRunEnding();
  // Drop earlier lines so that the loop at the end judges only what the destruction logs. The run
  // must be marked as ending before the destroy, as that is the condition under test.
  Log::clear();
  engine().destroy(&ads->object());
  step();
  EXPECT_TRUE(recorded("RewardedVideo", "Result shown dropped: service destroyed"));
  ASSERT_TRUE(loggedContaining("1 result(s) owed"));
  for (const auto& line : Log::lines()) EXPECT_NE(line.level, LogLevel::Warning) << line.text;
}

TEST_F(Ads, DefaultVideoIsReadyOnceLoadedAndNotWhileUp) {
  auto* ads = addService<RewardedVideoService>();
  step();
  EXPECT_FALSE(ads->IsDefaultVideoReady());
  step(5);
  EXPECT_TRUE(ads->IsDefaultVideoReady());
  EXPECT_TRUE(ads->IsDefaultVideoReady());
  ads->ShowDefaultVideo();
  EXPECT_TRUE(ads->showing());
  EXPECT_FALSE(ads->IsDefaultVideoReady());
  // 1.1 s takes the video past its end, so CloseAd is accepted and the result is finished, not
  // skipped.
  step(11);
  ads->CloseAd();
  step();
  EXPECT_FALSE(ads->IsDefaultVideoReady()) << "the next one is loading";
  step(5);
  EXPECT_TRUE(ads->IsDefaultVideoReady());
  // Polling every frame records only the answers that changed.
  EXPECT_EQ(records("RewardedVideo"),
            (Strings{"Load  loading", "IsDefaultVideoReady defaultVideo false", "Load  loaded",
                     "IsDefaultVideoReady defaultVideo true", "ShowDefaultVideo defaultVideo shown",
                     "IsDefaultVideoReady defaultVideo false", "Close defaultVideo closed", "Load  loading",
                     "Result defaultVideo finished", "Load  loaded", "IsDefaultVideoReady defaultVideo true"}));
}

// --- preloading interstitials -------------------------------------------------

TEST_F(Ads, PreloadingLoadsAtStartAndTheNextAfterEachClose) {
  // Adding the service starts nothing; its first frame does. After that CloseAd itself starts the
  // next load, so isLoading is already true before another frame runs.
  auto* ads = addService<PreloadingInterstitialService>();
  EXPECT_EQ(PreloadingInterstitialService::current(), ads);
  EXPECT_EQ(ads->loadsStarted(), 0);
  step();
  EXPECT_TRUE(ads->isLoading());
  ads->ShowInterstitial();  // too early: shows nothing
  EXPECT_FALSE(ads->showing());
  step(5);
  ASSERT_TRUE(ads->isLoaded());
  ads->ShowInterstitial();
  EXPECT_TRUE(ads->showing());
  EXPECT_FALSE(ads->isLoading()) << "nothing loads while the card is up";
  step(4);
  ads->CloseAd();
  EXPECT_TRUE(ads->isLoading());
  step(5);
  EXPECT_TRUE(ads->isLoaded());
  EXPECT_EQ(ads->loadsStarted(), 2);
  EXPECT_EQ(records("PreloadingInterstitial"),
            (Strings{"Load  loading", "ShowInterstitial  not loaded: still loading", "Load  loaded",
                     "ShowInterstitial  shown", "Close  closed", "Load  loading", "Load  loaded"}));
}

// At half fill the first load succeeds, the second is empty and the third succeeds. The service
// does not retry an empty load by itself; the next ShowInterstitial shows nothing but starts the
// third.
TEST_F(Ads, PreloadingAfterANoFillLoadsAgainOnRequest) {
  Settings::set("ads.fill", 0.5);
  auto* ads = addService<PreloadingInterstitialService>();
  step(6);
  ads->ShowInterstitial();
  step(4);
  ads->CloseAd();
  step(5);  // the second load comes back empty
  EXPECT_FALSE(ads->isLoaded());
  EXPECT_FALSE(ads->isLoading());
  ads->ShowInterstitial();
  EXPECT_TRUE(ads->isLoading());
  step(5);
  EXPECT_TRUE(ads->isLoaded());
}

// The newcomer gives way, not the service in place. Its object is destroyed inside addComponent,
// so the returned pointer is not kept, and the single load shows that the copy never started one.
TEST_F(Ads, ASecondPreloadingServiceDestroysItsObjectAtOnce) {
  auto* first = addService<PreloadingInterstitialService>("Ads");
  SceneObject* second = engine().createObject("Ads (copy)");
  second->addComponent<PreloadingInterstitialService>();
  EXPECT_TRUE(second->isDestroyed());
  EXPECT_EQ(engine().findByPath("Ads (copy)"), nullptr);
  EXPECT_EQ(PreloadingInterstitialService::current(), first);
  step(6);
  EXPECT_EQ(engine().findComponents<PreloadingInterstitialService>().size(), 1u);
  EXPECT_EQ(first->loadsStarted(), 1);
}

TEST_F(Ads, AReloadedSceneKeepsTheOneServiceAndItsLoadedAd) {
  // The scene data does not ask to keep the object: the service keeps it.
  ASSERT_EQ(loadSceneJson(R"({"objects": [
      {"name": "Ads", "components": [{"type": "PreloadingInterstitialService"}]},
      {"name": "Level"}]})",
                          "menu"),
            "");
  auto* first = PreloadingInterstitialService::current();
  ASSERT_NE(first, nullptr);
  step(6);
  ASSERT_TRUE(first->isLoaded());
  // Each load creates the "Ads" object from the data again, and that copy has to give way to the
  // kept one. The load count staying at 1 shows that the loaded ad was kept and not fetched anew.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(engine().loadSceneNow("menu"), "");
    step();
  }
  auto services = engine().findComponents<PreloadingInterstitialService>();
  ASSERT_EQ(services.size(), 1u);
  EXPECT_EQ(services[0], first);
  EXPECT_EQ(PreloadingInterstitialService::current(), first);
  EXPECT_TRUE(first->isLoaded());
  EXPECT_EQ(first->loadsStarted(), 1);
  EXPECT_NE(engine().findByPath("Level"), nullptr);
}

TEST_F(Ads, NoPreloadingServiceMeansNone) {
  EXPECT_EQ(PreloadingInterstitialService::current(), nullptr);
  auto* ads = addService<PreloadingInterstitialService>();
  EXPECT_EQ(PreloadingInterstitialService::current(), ads);
  engine().destroy(&ads->object());
  EXPECT_EQ(PreloadingInterstitialService::current(), nullptr) << "gone from the moment it is destroyed";
  step();
  EXPECT_EQ(PreloadingInterstitialService::current(), nullptr);
}

// --- all services ---------------------------------------------------------------

TEST_F(Ads, CardsRunOnUnscaledTimeAndLeaveTheTimeScaleAlone) {
  // A paused game: scaled time stands still, so loads, close delays and the video can only advance
  // on unscaled time. The checks at the end show that the services did not get there by changing
  // the scale.
  engine().setTimeScale(0);
  auto* interstitial = addService<PreloadingInterstitialService>();
  auto* video = addService<RewardedVideoService>();
  step(6);
  interstitial->ShowInterstitial();
  ASSERT_TRUE(interstitial->showing());
  step(4);
  interstitial->CloseAd();
  EXPECT_FALSE(interstitial->showing());

  VideoResult got = VideoResult::Failed;
  video->ShowRewardedVideo("rewardedVideo", [&](VideoResult r) { got = r; });
  ASSERT_TRUE(video->showing());
  step(11);
  video->CloseAd();
  step();
  EXPECT_EQ(got, VideoResult::Finished);
  EXPECT_EQ(engine().timeScale(), 0);
  EXPECT_EQ(engine().time().time, 0);
}

// current() only looks, while instance() creates the service when there is none and returns the
// same one afterwards. The scene loader here adds no objects, so what is found after the load must
// be what was kept.
TEST_F(Ads, InstanceMakesOneServiceKeptAcrossLoads) {
  EXPECT_EQ(RewardedVideoService::current(), nullptr);
  RewardedVideoService& video = RewardedVideoService::instance();
  EXPECT_EQ(&RewardedVideoService::instance(), &video);
  EXPECT_TRUE(video.object().keepAcrossLoads());
  LocationInterstitialService& location = LocationInterstitialService::instance();
  EXPECT_EQ(LocationInterstitialService::current(), &location);
  engine().setSceneLoader([](Engine&, const std::string&) { return std::string(); });
  engine().loadSceneNow("next");
  EXPECT_EQ(RewardedVideoService::current(), &video);
  EXPECT_EQ(LocationInterstitialService::current(), &location);
}

TEST_F(Ads, StateIsRegisteredForTheDump) {
  auto* ads = addService<RewardedVideoService>();
  step(6);
  const TypeInfo* info = TypeRegistry::instance().of(*ads);
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->field("ready"), nullptr);
  EXPECT_EQ(info->field("ready")->write(*ads), true);
  ads->ShowDefaultVideo();
  EXPECT_EQ(info->field("showing")->write(*ads), "defaultVideo");
  // A default video owes a result too, though ShowDefaultVideo takes no callback.
  EXPECT_EQ(info->field("resultsOwed")->write(*ads), 1);
}

}  // namespace
