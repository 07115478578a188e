// The quiver program run as a user runs it: flags, exit statuses, the state
// dump, saved state at a quit and at a crash, and replayed input.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRun.h"
#include "engine/store/PersistentStore.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace e2e;

namespace {

// Runs the built programs as child processes and judges them from outside, by exit status, output
// text, JSON dumps and the saved store. Each test has a scratch folder with its own assets and
// data, which SetUp must have filled before headless() can build a command line from them. The
// data folder is shared by all runs within one test, so a second run meets the store the first one
// left unless the test moves or deletes it.
class QuiverRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.path();
    // Without this stop, an empty path would turn the folders below into relative ones, made in
    // the current directory.
    ASSERT_FALSE(dir_.empty());
    assets_ = dir_ / "assets";
    data_ = dir_ / "data";
    fs::create_directories(assets_ / "scenes");
    // The scenes are copied so that a test can add broken ones without changing the originals.
    for (auto& e : fs::directory_iterator(QUIVER_E2E_SCENES)) fs::copy(e.path(), assets_ / "scenes" / e.path().filename());
    std::ofstream(assets_ / "settings.json") << R"({"buildScenes": ["probe", "quit"], "startScene": "probe"})";
  }
  void TearDown() override {
    if (HasFailure()) scratch_.keep();
  }

  // A headless run with this test's assets and data folder, a fixed frame
  // time and seed, of the program with the probe components.
  std::vector<std::string> headless(std::vector<std::string> more) const {
    std::vector<std::string> a = {"--headless", "--assets", assets_.string(), "--data-dir", data_.string(),
                                  "--fixed-dt", "0.02", "--seed", "7"};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
  // The callback receives the child's process id and is called repeatedly while the child runs.
  // Tests that use it must therefore remember what they have already done.
  RunResult probe(const std::vector<std::string>& args, const std::function<void(pid_t)>& whileRunning = nullptr) {
    return runProgram(QUIVER_PROBE_BIN, args, {}, dir_, whileRunning);
  }
  RunResult quiver(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    return runProgram(QUIVER_BIN, args, env, dir_);
  }
  std::string file(const std::string& name) const { return (dir_ / name).string(); }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before any later run starts.
  void writeFile(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
  json storeFile() const { return readJson(data_ / "store.json"); }

  ScratchFolder scratch_;
  fs::path dir_, assets_, data_;
};

// Returns the first component of that type, or nullptr if there is none; one without a "type"
// counts as "". The pointer leads into `object`, so the caller must keep that value alive.
const json* componentOf(const json& object, const std::string& type) {
  for (const auto& c : object["components"])
    if (c.value("type", "") == type) return &c;
  return nullptr;
}

TEST_F(QuiverRun, BadCommandLinesPrintTheUsageAndExitWith2) {
  // Each pair holds a whole command line and the message it must cause. Several sit just outside a
  // limit: 0 frames, a seed of 4294967296 (one above the largest), a skill of 1.5. The last one
  // shows that a skill after a space is not taken as the flag's value.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--fly"}, "unknown option --fly"},
      {{"scene1"}, "unexpected argument \"scene1\""},
      {{"--frames"}, "--frames needs a value"},
      {{"--frames", "0"}, "bad value \"0\" for --frames"},
      {{"--frames", "ten"}, "bad value \"ten\" for --frames"},
      {{"--fixed-dt", "-1"}, "bad value \"-1\" for --fixed-dt"},
      {{"--seed", "4294967296"}, "bad value \"4294967296\" for --seed"},
      {{"--screen", "1920"}, "bad value \"1920\" for --screen"},
      {{"--screen", "0x10"}, "bad value \"0x10\" for --screen"},
      {{"--capture", "shot.png"}, "bad value \"shot.png\" for --capture"},
      {{"--set", "=1"}, "bad value \"=1\" for --set"},
      {{"--headless", "--offscreen"}, "--offscreen: not together with --headless"},
      {{"--frames", "3", "--frames=4"}, "--frames is given more than once"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--autoplay=1.5"}, "bad value \"1.5\" for --autoplay"},
      {{"--autoplay=-0.1"}, "bad value \"-0.1\" for --autoplay"},
      {{"--autoplay="}, "bad value \"\" for --autoplay"},
      {{"--autoplay", "0.5"}, "unexpected argument \"0.5\""},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult r = quiver(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("quiver: " + message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: quiver"), std::string::npos);
  }
}

TEST_F(QuiverRun, HelpAndVersion) {
  RunResult r = quiver({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--dump-state [F:]FILE"), std::string::npos);
  r = quiver({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("quiver ", 0), 0u) << r.out;
}

TEST_F(QuiverRun, AWindowThatCannotOpenSaysHowToRunWithoutOne) {
  // headless() cannot be used, as the run must try to open a window. An SDL video driver name that
  // does not exist makes that fail on any machine, with or without a display.
  const RunResult r = quiver({"--assets", assets_.string(), "--data-dir", data_.string(), "--frames", "1"},
                             {"SDL_VIDEODRIVER=nonexistent"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot open a window"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--offscreen"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one message: " << r.err;
}

TEST_F(QuiverRun, AWindowWithoutASoundDevicePlaysSilentlyAfterOneWarning) {
  // The video driver is SDL's dummy one in both cases, so the window opens without a display and
  // only the sound differs: the dummy audio driver starts, the unknown one cannot.
  const std::vector<std::pair<std::string, bool>> cases = {{"dummy", false}, {"nonexistent", true}};
  for (const auto& [driver, warns] : cases) {
    SCOPED_TRACE(driver);
    const RunResult r =
        runProgram(QUIVER_PROBE_BIN, {"--assets", assets_.string(), "--data-dir", data_.string(), "--frames", "5"},
                   {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=" + driver}, dir_);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string warning = "audio: cannot start SDL audio";
    EXPECT_EQ(r.err.find(warning) != std::string::npos, warns) << r.err;
    if (warns) {
      // The first and last occurrence are at the same place only if the warning appears once.
      EXPECT_EQ(r.err.find(warning), r.err.rfind(warning)) << "one warning: " << r.err;
    }
  }
}

TEST_F(QuiverRun, ASceneThatFailsToLoadEndsWithTheLoadersMessageAndStatus1) {
  // The JSON stops inside the array, so the file exists but cannot be parsed.
  writeFile("assets/scenes/garbled.json", "{\"objects\": [");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"broken", "NoSuchComponent"},
      {"garbled", "garbled.json"},
      {"nowhere", "nowhere"},
  };
  for (const auto& [scene, message] : cases) {
    SCOPED_TRACE(scene);
    const RunResult r = probe(headless({"--scene", scene, "--frames", "3", "--dump-state", file("d.json")}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    // A dump was asked for, but a scene that fails to load must leave none. The cases share the
    // file name, so a dump written by one would also fail those after it.
    EXPECT_FALSE(fs::exists(file("d.json")));
  }
}

TEST_F(QuiverRun, ASwitchToABuildIndexWithNoSceneEndsTheRunInOrderWithStatus1) {
  // The consent screen's answer switches to build index 1, which an empty list lacks.
  const RunResult r = quiver({"--headless", "--data-dir", data_.string(), "--fixed-dt", "0.02", "--seed", "7",
                              "--scene", "scene0", "--autoplay", "--frames", "3000", "--set", "buildScenes=[]",
                              "--dump-state", file("end.json")});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("[error] no scene at build index 1"), std::string::npos) << r.err;
  const json end = readJson(file("end.json"));
  // A full run of 3000 frames would end at frame 2999. A smaller number shows that the failed
  // switch cut it short, and yet, unlike after a failed load at the start, the dump and the store
  // are written.
  EXPECT_LT(end["frame"].get<int>(), 2999) << "ended at the switch";
  EXPECT_EQ(end["scene"], "scene0");
  EXPECT_TRUE(fs::exists(data_ / "store.json")) << "saved in order";
}

TEST_F(QuiverRun, TheDumpDescribesTheLastFrame) {
  const RunResult r = probe(headless({"--frames", "5", "--dump-state", file("end.json"), "--dump-state",
                                      "2:" + file("two.json"), "--capture", "3:" + file("shots/3.png")}));
  ASSERT_EQ(r.status, 0) << r.err;
  const json end = readJson(file("end.json"));
  EXPECT_EQ(end["frame"], 4);
  // Frames count from 0, so five frames end at frame 4, and the clock has then moved by 5 x 0.02 =
  // 0.1 seconds. The tolerance covers rounding in the steps.
  EXPECT_NEAR(end["time"].get<double>(), 0.1, 1e-6);
  EXPECT_EQ(end["timeScale"], 1.0);
  EXPECT_EQ(end["scene"], "probe");
  EXPECT_EQ(end["store"], json({{"lastFrame", 4}}));
  EXPECT_EQ(end["storeSaves"], json::array({2}));
  EXPECT_TRUE(end["log"].is_array());
  EXPECT_EQ(end["platform"]["quit"], false);
  // The path is pasted into JSON text unescaped, which works as long as the scratch path has no
  // quotes or backslashes.
  EXPECT_EQ(end["platform"]["captures"], json::parse(R"([{"frame": 3, "path": ")" + file("shots/3.png") + "\"}]"));
  ASSERT_NE(objectAt(end, "Canvas/Play Button"), nullptr) << end["objects"].dump();
  EXPECT_EQ(readJson(file("two.json"))["frame"], 2);
  // Headless runs record captures and write none.
  EXPECT_FALSE(fs::exists(file("shots/3.png")));
  // The store on disk was saved at the end.
  EXPECT_EQ(storeFile(), json({{"lastFrame", 4}}));
}

TEST_F(QuiverRun, BytesThatAreNotUtf8DoNotStopTheDump) {
  // A file name from a system that is not UTF-8 reaches the dump's records.
  const std::string shot = file("shot\xff\xfe.png");
  const RunResult r = probe(headless({"--frames", "3", "--capture", "1:" + shot, "--dump-state", file("end.json")}));
  ASSERT_EQ(r.status, 0) << r.err;
  const json end = readJson(file("end.json"));
  ASSERT_EQ(end["platform"]["captures"].size(), 1u);
  // The bytes ff and fe cannot occur in UTF-8. Each is replaced by its own U+FFFD, encoded as ef
  // bf bd, so two bad bytes give two marks and the dump stays valid JSON.
  EXPECT_EQ(end["platform"]["captures"][0]["path"], file("shot\xef\xbf\xbd\xef\xbf\xbd.png"));
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.find(".tmp") != n.npos; }), 0);
}

TEST_F(QuiverRun, TheDumpKeepsTheMostRecentLogLinesAndSaysHowManyWentWhileStandardErrorHasThemAll) {
  const RunResult r = probe(headless({"--scene", "chatty", "--frames", "120", "--dump-state", file("end.json")}));
  ASSERT_EQ(r.status, 0) << r.err;
  const json end = readJson(file("end.json"));
  // The scene logs 100 lines a frame, 12000 over 120 frames, and the dump keeps the newest 10000.
  // The last line kept is number 99 of frame 119.
  EXPECT_EQ(end["log"].size(), 10000u);
  EXPECT_EQ(end["log"].back()["text"], "chatter 119.99");
  int chatter = 0;
  // Each search starts one character past the last hit, so every line is counted once.
  for (size_t at = r.err.find("[warning] chatter "); at != std::string::npos; at = r.err.find("[warning] chatter ", at + 1))
    ++chatter;
  EXPECT_EQ(chatter, 12000);
  int kept = 0;
  for (const auto& l : end["log"]) kept += l["text"].get<std::string>().rfind("chatter ", 0) == 0;
  // If all 10000 kept lines are chatter, at least 2000 must have been dropped. The check is not an
  // equality because other log lines may have been dropped as well.
  EXPECT_GE(end["logDropped"].get<int>(), 12000 - kept) << "every line that went is counted";
  EXPECT_EQ(end["storeSavesDropped"], 0);
  EXPECT_EQ(end["platform"]["urlsDropped"], 0);
}

TEST_F(QuiverRun, ASettingThatIsNoSceneNameIsWarnedAboutInOneShortLine) {
  // Builds the array [0,1,...,2999], more than 13000 characters long, to stand where a scene name
  // belongs. Its closing bracket is the first of the two in the settings text below.
  std::string numbers = "[0";
  for (int i = 1; i < 3000; ++i) numbers += "," + std::to_string(i);
  std::ofstream(assets_ / "settings.json") << R"({"buildScenes": ["probe", )" + numbers + R"(]], "startScene": "probe"})";
  const RunResult r = probe(headless({"--frames", "2"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const size_t at = r.err.find("\"buildScenes\" holds ");
  ASSERT_NE(at, std::string::npos) << r.err;
  // Cuts from the phrase to the end of its line. Quoting the whole value would go far beyond the
  // limit of 160.
  const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
  EXPECT_LT(line.size(), 160u) << line;
}

TEST_F(QuiverRun, ADataFolderSettingThatIsNoTextIsWarnedAboutOnce) {
  // Without --data-dir: the setting is asked for, and the user's data folder (here a scratch one) used.
  const RunResult r = runProgram(QUIVER_PROBE_BIN,
                                 {"--headless", "--assets", assets_.string(), "--fixed-dt", "0.02", "--frames", "2",
                                  "--set", "dataDir=5"},
                                 {"XDG_DATA_HOME=" + file("xdg"), "HOME=" + file("home")}, dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  // Counts every line on standard error, so a repeated warning or any other message fails the
  // test.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("[warning] settings: \"dataDir\" is 5, not a string"), std::string::npos) << r.err;
  // With both variables set, XDG_DATA_HOME decides the place, not HOME.
  EXPECT_TRUE(fs::exists(dir_ / "xdg" / "quiver" / "quiver" / "store.json"));
}

TEST_F(QuiverRun, AQuitBeforeTheLastFrameSavesAndStillWritesTheDump) {
  const RunResult r = probe(headless({"--scene", "quit", "--frames", "100", "--dump-state", file("end.json"),
                                      "--dump-state", "50:" + file("late.json")}));
  ASSERT_EQ(r.status, 0) << r.err;
  const json end = readJson(file("end.json"));
  // The scene quits in frame 3, so that frame is the last one and the dump without a number
  // describes it. Frame 50 never comes, and its dump must be reported as not written.
  EXPECT_EQ(end["frame"], 3);
  EXPECT_EQ(end["platform"]["quit"], true);
  EXPECT_EQ(end["platform"]["quitFrame"], 3);
  EXPECT_EQ(storeFile(), json({{"lastFrame", 3}}));
  EXPECT_FALSE(fs::exists(file("late.json")));
  EXPECT_NE(r.err.find("late.json not written"), std::string::npos) << r.err;
}

TEST_F(QuiverRun, TerminationSignalEndsTheRunInOrder) {
  // No frame limit: the run goes on until the signal.
  bool sent = false;
  const RunResult r = probe(headless({"--dump-state", "1:" + file("one.json"),
                                      "--dump-state", file("end.json")}),
                            [&](pid_t pid) {
                              // The dump of frame 1 proves that the frame loop is running. `sent`
                              // keeps the signal from being sent twice and becomes true only if
                              // kill succeeded.
                              if (!sent && fs::exists(file("one.json"))) sent = kill(pid, SIGTERM) == 0;
                            });
  ASSERT_TRUE(sent);
  ASSERT_EQ(r.status, 0) << r.err;
  const json end = readJson(file("end.json"));
  // The frame in which the signal lands depends on timing, so only a lower bound is certain. The
  // saved store must still agree with the dump about which frame was last.
  EXPECT_GE(end["frame"].get<int>(), 1);
  EXPECT_EQ(storeFile()["lastFrame"], end["frame"]);
}

TEST_F(QuiverRun, ATerminationSignalWhileTheRunStartsEndsItInOrderAfterItsFirstFrame) {
  // The recording goes to a pipe that the test holds full, so the program
  // waits in its start, before the display opens, to write the recording's
  // first line; the signal comes while it waits.
  const fs::path pipe = dir_ / "record.pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Opened before the writing end, which cannot be opened without blocking while there is no
  // reader. O_CLOEXEC keeps both ends out of the program; an inherited one would make holdsThePipe
  // true before the program opened the pipe itself.
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int filler = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(filler, 0);
  const std::string block(4096, '.');
  // Writes blocks until the pipe refuses one, then single bytes to fill what is left, so that not
  // even a short first line fits.
  while (write(filler, block.data(), block.size()) > 0) {
  }
  while (write(filler, ".", 1) > 0) {
  }
  close(filler);
  std::string recorded;
  // The reading end does not block, so the loop ends as soon as the pipe is empty and can be
  // called again while the program is still writing.
  auto drain = [&] {
    char buffer[65536];
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) recorded.append(buffer, static_cast<size_t>(n));
  };
  // Looks through the child's open descriptors in /proc for a link to the pipe. Error codes are
  // used in place of exceptions because descriptors, or the whole process, may vanish during the
  // walk.
  auto holdsThePipe = [&](pid_t pid) {
    std::error_code ec, link;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end; it.increment(ec))
      if (fs::read_symlink(it->path(), link) == pipe) return true;
    return false;
  };
  bool sent = false;
  // The signal must go out before anything is drained: with room in the pipe the program could get
  // past its start too early. Afterwards draining is required, or its blocked write would never
  // finish and the run would not end.
  const RunResult r = probe(headless({"--record", pipe.string(), "--dump-state", file("end.json")}), [&](pid_t pid) {
    if (sent) drain();
    else if (holdsThePipe(pid)) sent = kill(pid, SIGTERM) == 0;
  });
  // Collects what was written after the callback's last call.
  drain();
  close(reader);
  ASSERT_TRUE(sent);
  ASSERT_EQ(r.status, 0) << "not ended in order: " << r.err;
  EXPECT_EQ(r.err, "");
  // The signal does not skip the first frame: frame 0 is played, dumped and saved before the run
  // ends.
  EXPECT_EQ(readJson(file("end.json"))["frame"], 0);
  EXPECT_EQ(storeFile(), json({{"lastFrame", 0}}));
  // Searched for anywhere in the text, since the dots that filled the pipe come out first.
  EXPECT_NE(recorded.find("# quiver input:"), std::string::npos) << "the recording's first line";
}

TEST_F(QuiverRun, AbortAtLeavesTheStoreAsOfTheLastFlushedFrame) {
  const RunResult r = probe(headless({"--frames", "100", "--abort-at", "6", "--dump-state", file("end.json"),
                                      "--dump-state", "6:" + file("six.json"), "--dump-state", "5:" + file("five.json")}));
  EXPECT_EQ(r.status, 3) << r.err;
  // Every frame's change was flushed, the one of frame 6 included; nothing
  // was written after it.
  EXPECT_EQ(storeFile(), json({{"lastFrame", 6}}));
  // The abort falls within frame 6, after its store change is flushed but before its dump. So the
  // dump of frame 5 exists, while those of frame 6 and of the run's end do not.
  EXPECT_TRUE(fs::exists(file("five.json")));
  EXPECT_FALSE(fs::exists(file("six.json")));
  EXPECT_FALSE(fs::exists(file("end.json")));
  // The next run starts from what was flushed.
  const RunResult next = probe(headless({"--frames", "1", "--dump-state", file("next.json")}));
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(readJson(file("next.json"))["store"]["lastFrame"], 0);
}

TEST_F(QuiverRun, TwoCopiesOnOneDataFolderNeverTearTheSave) {
  // Both write the saved state at the end of every frame; a reader watches
  // the file all the while.
  std::atomic<bool> done{false};
  // The counters are atomic because the reader thread and the test share them. `tornText` is a
  // plain string, written only by the reader and looked at only after the join.
  std::atomic<int> reads{0}, torn{0};
  std::string tornText;
  std::thread reader([&] {
    while (!done) {
      std::ifstream in(data_ / "store.json", std::ios::binary);
      if (!in.is_open()) continue;  // before the first save
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ++reads;
      // The program's own parser decides whether a save is whole. Every failure is counted, but
      // only the first bad text is kept for the message.
      if (!engine::PersistentStore::parseFile(text).error.empty() && torn++ == 0) tornText = text;
    }
  });
  // The two copies get separate working folders, while headless() gives both the same data folder,
  // where they compete for one file.
  fs::create_directories(dir_ / "a");
  fs::create_directories(dir_ / "b");
  RunResult a, b;
  std::thread second([&] { b = runProgram(QUIVER_PROBE_BIN, headless({"--frames", "400"}), {}, dir_ / "b"); });
  a = runProgram(QUIVER_PROBE_BIN, headless({"--frames", "400"}), {}, dir_ / "a");
  second.join();
  // Set only after both programs have ended, so that the reader covers every save. It must come
  // before the join, as the reader loops until it sees the flag.
  done = true;
  reader.join();
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_GT(reads, 0);
  EXPECT_EQ(torn, 0) << "e.g. " << tornText.substr(0, 200);
  // The last complete save is in place, and nothing else is left behind.
  EXPECT_EQ(storeFile(), json({{"lastFrame", 399}}));
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(data_)) names.push_back(e.path().filename().string());
  // The exact list also rules out temporary or lock files left in the folder.
  EXPECT_EQ(names, std::vector<std::string>{"store.json"});
}

TEST_F(QuiverRun, ARecordingReplaysToTheSameDump) {
  // Each line starts with the frame it belongs to, and a frame may have several events. The last
  // are in frame 11, so 15 frames play them all.
  writeFile("input.txt",
            "# a press and drag, a click on the button, console calls\n"
            "2 down 500 600\n"
            "3 move 520 590\n"
            "4 move 540 580\n"
            "4 up 560 570\n"
            "6 click \"Canvas/Play Button\"\n"
            "9 call Trace PointerTrace Add 5\n"
            "10 call * PointerTrace Add 2\n"
            "11 down 10 10\n"
            "11 up 20 20\n");
  const RunResult first = probe(headless({"--frames", "15", "--input", file("input.txt"), "--record",
                                          file("recorded.txt"), "--dump-state", file("first.json")}));
  ASSERT_EQ(first.status, 0) << first.err;
  const json a = readJson(file("first.json"));
  const json* trace = objectAt(a, "Trace");
  ASSERT_NE(trace, nullptr);
  const json* state = componentOf(*trace, "PointerTrace");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ((*state)["presses"], 3) << trace->dump();
  EXPECT_EQ((*state)["added"], 107);
  // The release of frame 11 at 20 20, which must have replaced the one of frame 4 at 560 570.
  EXPECT_EQ((*state)["lastRelease"], json::array({20, 20}));
  ASSERT_NE(objectAt(a, "Target"), nullptr);
  EXPECT_EQ((*objectAt(a, "Target"))["active"], false);

  // Moves the first run's store away, so that the replay also starts with an empty data folder. A
  // saved value left there could make the two runs differ.
  fs::rename(data_, dir_ / "first-data");
  const RunResult replay = probe(headless({"--frames", "15", "--input", file("recorded.txt"), "--dump-state",
                                           file("replay.json")}));
  ASSERT_EQ(replay.status, 0) << replay.err;
  // Compares the entire dump. Anything added to it that depends on the real time or on the input
  // file's name would break this test.
  EXPECT_EQ(readJson(file("replay.json")), a);
}

TEST_F(QuiverRun, TheSameSeedAndInputGiveTheSameDumpAndAnotherSeedDoesNot) {
  auto dumpWith = [&](const std::string& seed, const std::string& name) {
    // Every run starts without saved state, so that the seed is the only thing that differs.
    fs::remove_all(data_);
    std::vector<std::string> args = headless({"--frames", "20", "--dump-state", file(name)});
    // Overwrites the value behind the existing --seed, as headless() has already put one on the
    // command line.
    args[std::find(args.begin(), args.end(), "--seed") - args.begin() + 1] = seed;
    const RunResult r = probe(args);
    // ASSERT macros return without a value, so they cannot be used in a lambda that returns the
    // dump.
    EXPECT_EQ(r.status, 0) << r.err;
    return readJson(file(name));
  };
  const json a = dumpWith("11", "a.json"), b = dumpWith("11", "b.json"), c = dumpWith("12", "c.json");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST_F(QuiverRun, StartupFilesThatAreWrongStopWithStatus2) {
  writeFile("bad-input.txt", "1 down 1 1\n2 jump\n");
  RunResult r = probe(headless({"--frames", "2", "--input", file("bad-input.txt")}));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("bad-input.txt:2: unknown event \"jump\""), std::string::npos) << r.err;
  // Only a regular file of at most 64 MiB is read: nothing waits on a pipe
  // or reads a device without end.
  fs::create_directories(dir_ / "folder");
  ASSERT_EQ(mkfifo(file("pipe").c_str(), 0600), 0);
  // The comma expression first creates the empty file, then passes its name on. It is extended to
  // 67108865 bytes, one more than the limit, without writing that much data.
  fs::resize_file((std::ofstream(file("huge.txt")), file("huge.txt")), (64u << 20) + 1);
  const std::vector<std::pair<std::string, std::string>> inputs = {
      {file("missing.txt"), "cannot be read"},
      {file("folder"), "is not a regular file (a folder)"},
      {file("pipe"), "is not a regular file (a pipe)"},
      {"/dev/zero", "is not a regular file (a device)"},
      {file("huge.txt"), "is larger than 67108864 bytes"},
  };
  for (const auto& [path, message] : inputs) {
    SCOPED_TRACE(path);
    r = probe(headless({"--frames", "2", "--input", path}));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("quiver: --input: " + path + ": " + message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // The missing folders are not created for a recording; the run stops at the start.
  r = probe(headless({"--frames", "2", "--record", file("no/such/folder/rec.txt")}));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot be created"), std::string::npos) << r.err;
  r = probe(headless({"--frames", "2", "--assets", file("nothing-here")}));
  EXPECT_EQ(r.status, 2);
}

}  // namespace
