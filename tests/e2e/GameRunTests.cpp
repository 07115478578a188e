// The shipped game scene played by the quiver program, headless, from a script.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "ProgramRun.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace e2e;

namespace {

const json* componentOf(const json* object, const std::string& type) {
  if (!object) return nullptr;
  for (const auto& c : (*object)["components"])
    if (c.value("type", "") == type) return &c;
  return nullptr;
}

bool logHas(const json& dump, const std::string& text) {
  for (const auto& l : dump["log"])
    if (l.value("text", "") == text) return true;
  return false;
}

class GameRun : public ::testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure()) scratch_.keep();
  }
  // Plays `scene` for `frames` frames of 1/60 s with `script`.
  json play(const std::string& script, int frames, const std::string& scene = "scene1",
            const std::string& data = "data") {
    const fs::path dir = scratch_.path();
    std::ofstream(dir / "input.txt") << script;
    const RunResult r = runProgram(QUIVER_BIN,
                                   {"--headless", "--data-dir", (dir / data).string(), "--fixed-dt", "0.016666667",
                                    "--seed", "5", "--frames", std::to_string(frames), "--input",
                                    (dir / "input.txt").string(), "--dump-state", (dir / "dump.json").string(),
                                    "--scene", scene},
                                   {}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    return readJson(dir / "dump.json");
  }
  ScratchFolder scratch_;
};

// Play at once (before the advertisement has loaded), close the hint, then
// press, drag back and down, and release.
const char* kFirstShot = R"(# menu, hint, one shot
10 click HUD/Menu/btnStart
60 click HUD/Hint/btnCloseHint
80 down 900 500
82 move 860 480
84 move 820 460
86 up 820 460
)";

TEST_F(GameRun, TheFirstMatchShowsTheHintOnceAndShoots) {
  const json dump = play(kFirstShot, 100);
  EXPECT_EQ(dump["scene"], "scene1");
  EXPECT_TRUE(logHas(dump, "cccc 19"));
  EXPECT_TRUE(logHas(dump, "ctt 247"));
  EXPECT_EQ(dump["store"], (json{{"Howplay", 1}, {"Sound", 1}, {"scoreMax", 0}}));
  EXPECT_EQ(dump["storeSaves"].size(), 2u) << "the defaults and the first hint";
  EXPECT_EQ(dump["timeScale"], 1.0);

  const json* archer = componentOf(objectAt(dump, "Archer"), "Controil");
  ASSERT_NE(archer, nullptr);
  // 80 x 40 pixels at the camera's 84.375 pixels a unit, times 4.
  EXPECT_NEAR(archer->at("speed").get<double>(), 4 * std::hypot(80, 40) / 84.375, 0.01);
  // The shot arrow flies at the top level now; a fresh one is nocked.
  const json* flying = objectAt(dump, "Arrow");
  ASSERT_NE(flying, nullptr);
  const json* body = componentOf(flying, "Rigidbody2D");
  ASSERT_NE(body, nullptr);
  EXPECT_GT(body->at("velocity")[0].get<double>(), 3);
  EXPECT_NE(objectAt(dump, "Archer/Figure/BowArm/Quiver/Arrow"), nullptr);

  // A later run of the same installation starts play without the hint.
  const json again = play("10 click HUD/Menu/btnStart\n", 60);
  EXPECT_EQ(again["timeScale"], 1.0);
  EXPECT_EQ(again["storeSaves"].size(), 1u);
  const json* ui = componentOf(objectAt(again, "HUD"), "Uimanager");
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->at("isPlay"), true);
}

// Runs without sound output play their sounds (the dump counts the plays) but
// never synthesise one: nothing is written to the sound cache.
TEST(SilentRuns, PlayTheirSoundsWithoutMakingAny) {
  for (const char* mode : {"--headless", "--offscreen"}) {
    ScratchFolder scratch;
    const fs::path dir = scratch.path();
    std::ofstream(dir / "input.txt") << kFirstShot;
    const RunResult r = runProgram(QUIVER_BIN,
                                   {mode, "--data-dir", (dir / "data").string(), "--fixed-dt", "0.016666667", "--seed",
                                    "5", "--frames", "100", "--input", (dir / "input.txt").string(), "--dump-state",
                                    (dir / "dump.json").string(), "--scene", "scene1"},
                                   {}, dir);
    ASSERT_EQ(r.status, 0) << mode << ": " << r.err;
    const json dump = readJson(dir / "dump.json");
    int plays = 0;
    for (const auto& o : dump["objects"])
      if (const json* source = componentOf(&o, "AudioSource")) plays += source->value("playCount", 0);
    EXPECT_GT(plays, 0) << mode << ": the shot sounded";
    const fs::path cache = dir / "data" / "cache" / "sounds";
    EXPECT_TRUE(!fs::exists(cache) || fs::is_empty(cache)) << mode << ": a sound was synthesised";
    if (HasFailure()) scratch.keep();
  }
}

// A window run with sound makes its clips in memory on the mixer's worker and
// keeps none on disk: what lies under the data folder's cache/ (a pipe, a
// folder, a link to an endless device) is never read, and nothing is written there.
TEST(SoundRuns, MakeTheirClipsInMemoryAndWriteNoneToDisk) {
  ScratchFolder scratch;
  const fs::path dir = scratch.path();
  const fs::path cache = dir / "data" / "cache" / "sounds";
  fs::create_directories(cache / "folder.pcm");
  ASSERT_EQ(::mkfifo((cache / "pipe.pcm").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", cache / "zero.pcm");
  // The scene's clips are loaded at its start and made on the worker meanwhile.
  const RunResult r = runProgram(QUIVER_BIN,
                                 {"--data-dir", (dir / "data").string(), "--fixed-dt", "0.016666667", "--seed", "5",
                                  "--frames", "20", "--scene", "scene1"},
                                 {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, dir, nullptr,
                                 std::chrono::seconds(100));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("[warning]"), std::string::npos) << r.err;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(cache)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"folder.pcm", "pipe.pcm", "zero.pcm"})) << "nothing written";
  if (HasFailure()) scratch.keep();
}

TEST_F(GameRun, ConsentIsAskedOnceThenTheGameLoadsFiveSecondsAfterContinuing) {
  // The first run waits on the consent panel however long it stays.
  json dump = play("", 600, "scene0");
  EXPECT_EQ(dump["scene"], "scene0");
  EXPECT_EQ(dump["store"].value("FirstTime", 0), 0);
  const json* panel = objectAt(dump, "Canvas/Policy");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->at("active"), true);

  // Accept, wait, then continue: the game scene comes 5 s after the continue.
  const char* accept = "10 click Canvas/Policy/Card/Accept\n200 click Canvas/Policy/Card/Continue\n";
  dump = play(accept, 200 + 295, "scene0", "first");
  EXPECT_EQ(dump["scene"], "scene0");
  EXPECT_EQ(dump["store"].value("FirstTime", 0), 1);
  dump = play(accept, 200 + 310, "scene0", "second");
  EXPECT_EQ(dump["scene"], "scene1");

  // A later run (after the consent above) goes straight to loading and keeps one analytics object.
  dump = play("", 320, "scene0", "second");
  EXPECT_EQ(dump["scene"], "scene1");
  int analytics = 0;
  for (const auto& o : dump["objects"]) analytics += o.value("tag", "") == "analytics";
  EXPECT_EQ(analytics, 1);
}

TEST_F(GameRun, TheTerminalShowsInformationLinesOnlyWhenVerbose) {
  const fs::path dir = scratch_.path();
  // A click on nothing is a warning: printed either way.
  std::ofstream(dir / "input.txt") << "3 click HUD/NoSuchButton\n";
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose);
    std::vector<std::string> args = {"--headless", "--data-dir", (dir / "data").string(), "--frames", "5",
                                     "--scene", "scene1", "--input", (dir / "input.txt").string(),
                                     "--dump-state", (dir / "dump.json").string()};
    if (verbose) args.push_back("--verbose");
    const RunResult r = runProgram(QUIVER_BIN, args, {}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("cccc 19") != std::string::npos, verbose) << r.err;
    EXPECT_NE(r.err.find("[warning] input: frame 3 (line 1): no object \"HUD/NoSuchButton\""), std::string::npos)
        << r.err;
    const json dump = readJson(dir / "dump.json");
    EXPECT_TRUE(logHas(dump, "cccc 19")) << "the log itself keeps every line";
    EXPECT_TRUE(logHas(dump, "ctt 247"));
  }
}

// A new best is in the saved file at once: leaving for the menu within a
// second of the death, before the count-up has ended, loses nothing.
TEST_F(GameRun, ANewBestIsSavedAtTheDeath) {
  const json dump = play(R"(10 click HUD/Menu/btnStart
60 click HUD/Hint/btnCloseHint
70 call * Uimanager UpdateScore
71 call * Uimanager UpdateScore
72 call * Uimanager UpdateScore
80 call * Controil OnDie
82 click HUD/btnPause
100 call * GameManager homeBtn
)", 130);
  EXPECT_EQ(dump["timeScale"], 1.0) << "no pause after the death";
  const json saved = readJson(scratch_.path() / "data" / "store.json");
  EXPECT_EQ(saved.value("scoreMax", -1), 3);
  EXPECT_EQ(saved.value("TotalCash", -1), 3);
}

TEST_F(GameRun, KeysFromAScriptPauseAndResumeTheMatch) {
  // Play, close the hint, and once it has gone, Escape.
  const char* keys = "10 click HUD/Menu/btnStart\n60 click HUD/Hint/btnCloseHint\n130 key Escape\n";
  json dump = play(keys, 135);
  EXPECT_EQ(dump["timeScale"], 0.0);
  const json* panel = objectAt(dump, "Overlay/PausePanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->at("active"), true);
  dump = play("10 key Escape\n20 focus lost\n", 25, "scene1", "again");
  EXPECT_EQ(dump["timeScale"], 1.0) << "nothing to pause on the menu";
}

}  // namespace
