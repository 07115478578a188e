/*
 * Checks where the screen recorder puts its pictures, how it names them and when it takes them. A
 * test makes a recorder with a folder name and steps a frame, in which the name is settled to a
 * folder under the data folder; only then are currentFolder() and shot() of use. Pictures are
 * judged by the paths asked of the platform, and refusals by counting warnings in the log.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/platform/Platform.h"
#include "game/tools/Cmh.h"

using namespace engine;
using game::Cmh;
namespace fs = std::filesystem;

namespace {

// A recorder in a data folder of its own (a fresh one per test: what a run
// has written is remembered for the whole run of the program).
class Recorder : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    static int n = 0;
    // The process number keeps test programs running side by side apart, and the counter does so
    // for tests within one program.
    data = fs::temp_directory_path() / ("quiver-data-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
    fs::create_directories(data);
    Platform::current().setDataFolder(data.string());
  }
  void TearDown() override { fs::remove_all(data); }
  // The folder is set before the next frame, so the recorder starts with it. A second call only
  // moves the pointer: the earlier recorder stays in the scene unless destroyed.
  Cmh* make(const std::string& folder) {
    recorder = engine().createObject("Recorder")->addComponent<Cmh>();
    recorder->folder = folder;
    return recorder;
  }
  std::vector<std::string> captured() const {
    std::vector<std::string> out;
    for (const auto& c : Platform::current().captures()) out.push_back(c.path);
    return out;
  }
  std::string shot(uint64_t frame) const { return Cmh::fileName(recorder->currentFolder(), frame); }
  int warnings(const std::string& part) const {
    int n = 0;
    // Each comparison adds 0 or 1, so this counts matching lines, not distinct messages.
    for (const auto& line : Log::lines()) n += line.level == LogLevel::Warning && line.text.find(part) != std::string::npos;
    return n;
  }

  fs::path data;
  Cmh* recorder = nullptr;
};

// Four is a minimum width: 7 is padded to 0007, while 12345 is written whole.
TEST(CmhNames, FrameCountsHaveAtLeastFourDigits) {
  EXPECT_EQ(Cmh::fileName("ScreenshotFolder", 7), "ScreenshotFolder/0007 shot.png");
  EXPECT_EQ(Cmh::fileName("ScreenshotFolder", 12345), "ScreenshotFolder/12345 shot.png");
}

TEST_F(Recorder, CapturesAtOnceThenEveryTwoSecondsOfGameTime) {
  make("a/b");
  step();
  EXPECT_EQ(recorder->currentFolder(), (data / "a/b").string()) << "under the data folder";
  EXPECT_TRUE(fs::is_directory(data / "a/b")) << "made with its parents at start";
  // With the step above, frames 0 to 6 have now run.
  step(6);
  recorder->sC();  // between frames 6 and 7: named after the coming frame
  EXPECT_EQ(captured(), (std::vector<std::string>{shot(7)}));
  // Runs frames 7 to 127: long enough for the picture due at 126 or 127, too short for another.
  step(121);
  ASSERT_EQ(captured().size(), 2u);
  // 2 s at 60 frames a second, give or take the rounding of the summed frame times.
  EXPECT_TRUE(captured()[1] == shot(7 + 119) || captured()[1] == shot(7 + 120)) << captured()[1];

  engine().setTimeScale(0);
  // Five seconds of frames, in which a running clock would have brought two more pictures.
  step(300);
  EXPECT_EQ(captured().size(), 2u) << "a paused game takes no periodic pictures";
  // The clock runs again before stop(), so the lack of pictures below is due to stop() and not to
  // the pause.
  engine().setTimeScale(1);
  recorder->stop();
  step(300);
  EXPECT_EQ(captured().size(), 2u);
  recorder->toggle();
  EXPECT_TRUE(recorder->snap);
  recorder->toggle();
  EXPECT_FALSE(recorder->snap);
}

TEST_F(Recorder, TheFolderStaysInsideTheDataFolder) {
  // The third name looks harmless at its start: "shots/.." cancels out and only the second ".."
  // climbs out, so the path must be judged as a whole.
  for (const char* folder : {"../elsewhere", "/tmp/elsewhere", "shots/../../elsewhere", ""}) {
    make(folder);
    step();
    EXPECT_EQ(recorder->currentFolder(), (data / "ScreenshotFolder").string()) << folder;
  }
  EXPECT_EQ(warnings("is not a relative path inside the data folder"), 4) << "one for each folder";
}

TEST_F(Recorder, ALinkInTheDataFolderLeadsNoPictureOutOfIt) {
  // The suffix is added to the name, not joined as a path, so this folder lies beside the data
  // folder. TearDown does not remove it; the test does so at its end.
  const fs::path outside = data.string() + "-outside";
  fs::create_directories(outside);
  fs::create_symlink(outside, data / "out");
  fs::create_directories(data / "real");
  // A relative target is resolved from the link's own folder, so this one stays inside.
  fs::create_symlink("real", data / "in");
  const std::pair<std::string, bool> cases[] = {{"out", false}, {"out/sub", false}, {"in", true}, {"in/sub", true}};
  for (const auto& [folder, usable] : cases) {
    SCOPED_TRACE(folder);
    // Captures pile up over the cases, so each is measured by its increase; the log is simply
    // cleared.
    const size_t before = captured().size();
    Log::clear();
    make(folder);
    step();
    recorder->sC();
    EXPECT_EQ(captured().size() - before, usable ? 1u : 0u) << "no picture is asked for outside";
    EXPECT_EQ(warnings("leads outside the data folder"), usable ? 0 : 1);
    // Leaves the next case with a single recorder.
    engine().destroy(&recorder->object());
    step();
  }
  EXPECT_TRUE(fs::is_empty(outside)) << "nothing made outside the data folder";
  // Made through the link by the "in/sub" case.
  EXPECT_TRUE(fs::is_directory(data / "real" / "sub"));
  fs::remove_all(outside);
}

TEST_F(Recorder, AnEarlierRunsPicturesAreNeverWrittenOver) {
  fs::create_directories(data / "ScreenshotFolder");
  // The picture's presence is what counts, not a clash of names: after six frames the coming one
  // is 6, not 7.
  std::ofstream(data / "ScreenshotFolder" / "0007 shot.png") << "an earlier run's picture";
  make("ScreenshotFolder");
  step(6);
  const fs::path mine = recorder->currentFolder();
  EXPECT_EQ(mine.parent_path(), data / "ScreenshotFolder") << "a folder of this run's own, beside the pictures";
  EXPECT_TRUE(fs::is_directory(mine));
  recorder->sC();
  recorder->sC();  // the same frame: this run's own file may be replaced
  // Both calls name the same file and leave one capture.
  ASSERT_EQ(captured().size(), 1u);
  EXPECT_EQ(fs::path(captured()[0]).parent_path(), mine);
  EXPECT_TRUE(fs::exists(data / "ScreenshotFolder" / "0007 shot.png"));
  make("ScreenshotFolder");  // the scene loaded again: still this run's folder
  step();
  EXPECT_EQ(recorder->currentFolder(), mine.string());
  // Still one, though two recorders were given this folder.
  EXPECT_EQ(warnings("holds pictures of an earlier run"), 1);
}

TEST_F(Recorder, AFolderThatCannotBeMadeIsReportedOnce) {
  // A plain file cannot hold a subfolder, so creation fails whatever the user's permissions.
  std::ofstream(data / "blocker") << "a file where the folder should be";
  make("blocker/shots");
  step();
  for (int i = 0; i < 3; ++i) {
    recorder->sC();
    // 130 frames are just over two seconds, so periodic pictures fall due as well as the requested
    // ones, and still only one warning may appear.
    step(130);
  }
  EXPECT_TRUE(captured().empty());
  EXPECT_EQ(warnings("screen recorder: cannot create the folder"), 1);
  EXPECT_EQ(warnings(""), 1) << "and no other";
}

}  // namespace
