/*
 * Checks what the platform records when a game asks for captures, web addresses, adverts or an end
 * to the run, and how it creates folders. Recorded requests carry the frame they were made in, so
 * the tests step the engine to a known frame, make a request, then compare the lists or the JSON
 * dump. Stepping n times from the start runs frames 0 to n - 1, and a request made after that is
 * stamped n. The termination flag and signal handlers belong to the whole process, not to one
 * engine, so the test that uses them has to undo them.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/platform/Platform.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Asks for captures from inside a frame, as game code does.
class Shooter : public Component {
  QUIVER_COMPONENT(Shooter)
 public:
  std::vector<std::pair<uint64_t, std::string>> requests;  // frame, path
  void update() override {
    // Requests sharing a frame go out in list order, which decides which duplicate counts as the
    // last.
    for (auto& [f, path] : requests)
      if (f == engine().time().frameCount) Platform::current().requestCapture(path);
  }
};

class PlatformRecords : public testing_support::EngineFixture {
 protected:
  Platform& platform() { return Platform::current(); }
};

TEST_F(PlatformRecords, CurrentIsTheEnginesPlatform) {
  EXPECT_EQ(&platform(), engine().system<Platform>());
  // Constructing a second engine, to which no Platform is added, is enough to move current() off
  // the fixture's platform. What it returns then must still be one stable object across calls.
  Engine bare;
  EXPECT_NE(&Platform::current(), engine().system<Platform>());
  EXPECT_EQ(&Platform::current(), &Platform::current());
}

TEST_F(PlatformRecords, CapturesAreOnePerPathPerFrameAndTheLastWins) {
  auto* shooter = engine().createObject("Recorder")->addComponent<Shooter>();
  // In frame 1 the second a.png replaces the first and takes its later place, so the result is
  // b.png, then a.png. The request in frame 2 is separate.
  shooter->requests = {{1, "shots/a.png"}, {1, "shots/b.png"}, {1, "shots/a.png"}, {2, "shots/a.png"}};
  step(2);  // frames 0 and 1
  std::vector<CaptureRequest> frame1 = platform().takeCapturesForFrame();
  ASSERT_EQ(frame1.size(), 2u);
  EXPECT_EQ(frame1[0].path, "shots/b.png");
  EXPECT_EQ(frame1[1].path, "shots/a.png");
  EXPECT_EQ(frame1[1].frame, 1u);
  // Taking the captures empties the pending list, but captures() and the dump still hold them.
  EXPECT_TRUE(platform().takeCapturesForFrame().empty());

  step(1);  // frame 2: the same path again is a new capture
  std::vector<CaptureRequest> frame2 = platform().takeCapturesForFrame();
  ASSERT_EQ(frame2.size(), 1u);
  EXPECT_EQ(frame2[0].frame, 2u);

  // Between frames, a request belongs to the coming frame.
  platform().requestCapture("later.png");
  EXPECT_EQ(platform().captures().back().frame, 3u);

  // Headless runs take nothing; the record keeps every capture all the same.
  nlohmann::json expected = nlohmann::json::array();
  // Five requests leave four entries, as the repeated a.png of frame 1 counts once. The one for
  // later.png is listed although its frame has not run.
  for (auto [f, p] : std::vector<std::pair<int, const char*>>{
           {1, "shots/b.png"}, {1, "shots/a.png"}, {2, "shots/a.png"}, {3, "later.png"}})
    expected.push_back({{"frame", f}, {"path", p}});
  EXPECT_EQ(platform().toJson()["captures"], expected);
}

TEST_F(PlatformRecords, AnEmptyCapturePathIsRefused) {
  platform().requestCapture("");
  EXPECT_TRUE(platform().captures().empty());
  EXPECT_TRUE(loggedContaining("needs a file path"));
}

TEST_F(PlatformRecords, AddressesAreRecordedAndOnlyWebAddressesMayOpen) {
  step(3);
  // This valid address goes first, while opening is still off; after the switch it would launch a
  // browser on the machine running the test.
  platform().openURL("https://example.com/quiver/store-page");
  // Even where the browser would open, nothing but http(s) is handed to it.
  platform().setOpensUrls(true);
  // The third and fourth start with https but contain a space or a line break, so a good scheme
  // alone does not get an address through.
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://example.com/a b",
                          "https://example.com/\n--new-window", "--help"})
    platform().openURL(bad);
  // Refused addresses are recorded too: one valid plus five refused.
  ASSERT_EQ(platform().urls().size(), 6u);
  for (auto& u : platform().urls()) {
    EXPECT_FALSE(u.opened) << u.url;
    EXPECT_EQ(u.frame, 3u);
  }
  EXPECT_EQ(platform().urls()[0].url, "https://example.com/quiver/store-page");
  int refused = 0;
  for (auto& l : Log::lines())
    if (l.level == LogLevel::Warning && l.text.find("only http and https") != std::string::npos) ++refused;
  EXPECT_EQ(refused, 5);
}

TEST_F(PlatformRecords, QuitIsAskedOnceAtItsFirstFrame) {
  EXPECT_FALSE(platform().quitRequested());
  EXPECT_EQ(platform().toJson()["quitFrame"], nullptr);
  step(2);
  // Frames 0 and 1 have run, so this is stamped 2; the second call, a frame later, must not move
  // it.
  platform().quit();
  step(1);
  platform().quit();
  EXPECT_TRUE(platform().quitRequested());
  EXPECT_EQ(platform().toJson()["quit"], true);
  EXPECT_EQ(platform().toJson()["quitFrame"], 2);
}

TEST_F(PlatformRecords, ATerminationSignalBecomesAQuitRequest) {
  // The handlers must be in place before the raise, since the default action of SIGTERM would end
  // the test program.
  Platform::installTerminationHandlers();
  EXPECT_FALSE(platform().quitRequested());
  std::raise(SIGTERM);
  EXPECT_TRUE(Platform::terminationRequested());
  EXPECT_TRUE(platform().quitRequested());
  EXPECT_FALSE(platform().quitAsked());  // the game did not ask
  // Left set, the flag would make quitRequested() true in later tests of the same process.
  // Restoring the default actions lets a real signal stop the program again.
  Platform::clearTerminationRequest();
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
}

TEST_F(PlatformRecords, AdRequestsAreStampedWithTheirFrame) {
  step(4);
  platform().recordAd("RewardedVideo", "Show", "rewardedVideo", "finished");
  step(1);
  platform().recordAd("PreloadingInterstitial", "Show", "", "not loaded");
  EXPECT_EQ(platform().toJson()["ads"],
            nlohmann::json::parse(R"([
              {"frame": 4, "service": "RewardedVideo", "operation": "Show", "where": "rewardedVideo",
               "outcome": "finished"},
              {"frame": 5, "service": "PreloadingInterstitial", "operation": "Show", "where": "",
               "outcome": "not loaded"}])"));
}

TEST_F(PlatformRecords, EachKindKeepsTheMostRecentTenThousandAndCountsTheRest) {
  struct Kind {
    const char* list;  // in the dump
    std::function<void(Platform&, int)> request;
    std::function<std::string(Platform&)> oldestKept;
  };
  // All three kinds use the same web address text, so one expected string fits each. It has to be
  // an acceptable address, or openURL would log warnings and fail the empty log check at the end.
  const std::vector<Kind> kinds = {
      {"urls", [](Platform& p, int i) { p.openURL("https://example.com/" + std::to_string(i)); },
       [](Platform& p) { return p.urls().front().url; }},
      {"captures", [](Platform& p, int i) { p.requestCapture("https://example.com/" + std::to_string(i)); },
       [](Platform& p) { return p.captures().front().path; }},
      {"ads", [](Platform& p, int i) { p.recordAd("RewardedVideo", "Show", "https://example.com/" + std::to_string(i), "finished"); },
       [](Platform& p) { return p.ads().front().where; }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.list);
    Engine e;  // a fresh record, with frames going by as in a long run
    Platform& p = e.addSystem(std::make_unique<Platform>());
    // Of requests 0 to 10004, the five oldest are dropped, leaving 5 at the front and 10004 at the
    // back. The numbers also keep capture paths distinct, as equal paths within a frame would
    // merge.
    for (int i = 0; i < 10005; ++i) {
      k.request(p, i);
      if (i % 100 == 99) e.runFrame(0.02f);
    }
    EXPECT_EQ(k.oldestKept(p), "https://example.com/5");
    const nlohmann::json j = p.toJson();
    EXPECT_EQ(j[k.list].size(), 10000u);
    EXPECT_EQ(j[k.list].back().dump().find("https://example.com/10004") != std::string::npos, true);
    // Each kind has its own limit and counter, so filling one list must leave the other two
    // counters at 0.
    for (const char* other : {"urls", "captures", "ads"})
      EXPECT_EQ(j[std::string(other) + "Dropped"], std::string(other) == k.list ? 5 : 0) << other;
  }
  EXPECT_TRUE(Log::lines().empty());
}

TEST_F(PlatformRecords, FoldersAreCreatedWithTheirParents) {
  std::string tmpl = (fs::temp_directory_path() / "quiver-platform-XXXXXX").string();
  // mkdtemp writes the unique name over the X characters, so it needs the string's own writable
  // buffer.
  const fs::path dir = mkdtemp(tmpl.data());
  const fs::path nested = dir / "ScreenshotFolder" / "run" / "1";
  EXPECT_TRUE(platform().createFolders(nested.string()));
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_TRUE(platform().createFolders(nested.string()));  // already there

  // A plain file in the middle of a path cannot hold a folder, so creation below it has to fail.
  std::ofstream(dir / "file") << "x";
  EXPECT_FALSE(platform().createFolders((dir / "file" / "sub").string()));
  EXPECT_TRUE(loggedContaining("cannot create the folder"));
  EXPECT_FALSE(platform().createFolders(""));

  // Folders that cannot even be examined: false and the reason, never an exception.
  fs::create_symlink("loop", dir / "loop");
  // Looking up the first two fails on endless link resolution, and a 300 character name exceeds
  // the usual limit of 255.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a link to itself", (dir / "loop").string()},
      {"inside a link loop", (dir / "loop" / "sub").string()},
      {"a name too long", (dir / std::string(300, 'n')).string()},
  };
  for (const auto& [what, path] : cases) {
    SCOPED_TRACE(what);
    std::string why;
    EXPECT_FALSE(platform().createFolders(path, &why));
    EXPECT_NE(why.find("cannot create the folder " + path + ": "), std::string::npos) << why;
  }
  // This removes the looping link itself without following it. The checks above are EXPECTs, which
  // carry on after a failure, so the cleanup is still reached.
  fs::remove_all(dir);
}

}  // namespace
