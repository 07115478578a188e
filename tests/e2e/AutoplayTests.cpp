// The game playing itself (--autoplay): from the consent screen through the
// menu into matches, only by pointer events, repeatable and replayable.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "ProgramRun.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace e2e;

namespace {

class Autoplay : public ::testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure()) scratch_.keep();
  }
  // A run of `frames` frames with a data folder of its own.
  RunResult run(const std::string& name, int frames, std::vector<std::string> extra) {
    std::vector<std::string> args = {"--headless", "--seed", "3", "--fixed-dt", "0.016666667", "--frames",
                                     std::to_string(frames),
                                     "--data-dir", (scratch_.path() / name).string(), "--dump-state",
                                     (scratch_.path() / (name + ".json")).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    RunResult r = runProgram(QUIVER_BIN, args, {}, scratch_.path());
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }
  json dump(const std::string& name) { return readJson(scratch_.path() / (name + ".json")); }
  ScratchFolder scratch_;
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST_F(Autoplay, ARecordedRunReplaysToTheSameDumpAndTheSameSeedPlaysTheSameRun) {
  const fs::path recording = scratch_.path() / "autoplay.txt";
  const RunResult played = run("played", 1500, {"--scene", "scene1", "--autoplay=1", "--record", recording.string()});
  const json first = dump("played");

  // It scored.
  std::smatch summary;
  const std::string last = lines(played.out).empty() ? "" : lines(played.out).back();
  ASSERT_TRUE(std::regex_match(last, summary, std::regex(R"(autoplay: \d+ matches, (\d+) kills, .*)"))) << last;
  EXPECT_GT(std::stoi(summary[1]), 0);

  // Only pointer events, as a player's hand makes them.
  const std::string script = readText(recording);
  int downs = 0, ups = 0;
  for (const std::string& line : lines(script)) {
    if (line.empty() || line[0] == '#') continue;
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d+ (down|move|up) [-0-9.e]+ [-0-9.e]+)"))) << line;
    downs += line.find(" down ") != std::string::npos;
    ups += line.find(" up ") != std::string::npos;
  }
  EXPECT_GT(downs, 10);
  // Every press is released, but for a drag the run's last frame may cut short.
  EXPECT_GE(downs, ups);
  EXPECT_LE(downs, ups + 1);

  // The recording, replayed without the player, gives the same state.
  run("replayed", 1500, {"--scene", "scene1", "--input", recording.string()});
  EXPECT_EQ(dump("replayed"), first);

  // The same seed plays the same run, recorded or not.
  const RunResult again = run("again", 1500, {"--scene", "scene1", "--autoplay=1"});
  EXPECT_EQ(dump("again"), first);
  EXPECT_EQ(again.out, played.out);
}

// Read while the program runs, through a file as through a pipe: each match's
// line is there as the match ends, not only at the exit.
TEST_F(Autoplay, EachMatchLineArrivesAsTheMatchEnds) {
  const fs::path out = scratch_.path() / "stdout.txt";
  bool seen = false, seenWhileRunning = false;
  const RunResult r = runProgram(
      QUIVER_BIN,
      {"--headless", "--seed", "3", "--fixed-dt", "0.016666667", "--frames", "20000", "--data-dir",
       (scratch_.path() / "data").string(), "--autoplay=0"},
      {}, scratch_.path(), [&](pid_t pid) {
        if (seen) return;
        const std::string sofar = readText(out);
        if (sofar.find("autoplay: match 1:") == std::string::npos) return;
        seen = true;
        // Before the summary, which only the end of the run prints.
        seenWhileRunning = sofar.find(" matches, ") == std::string::npos;
        kill(pid, SIGTERM);  // seen: no need to play on
      });
  EXPECT_TRUE(seenWhileRunning) << "the match line came only at the exit:\n" << r.out;
  EXPECT_NE(r.out.find("autoplay: match 1:"), std::string::npos);
}

TEST_F(Autoplay, FromTheConsentScreenIntoPlayAndASummaryLastOfAll) {
  const RunResult r = run("summary", 2400, {"--autoplay"});
  const json end = dump("summary");
  EXPECT_EQ(end["scene"], "scene1");
  EXPECT_EQ(end["store"].value("FirstTime", 0), 1) << "the consent was given";

  const std::vector<std::string> out = lines(r.out);
  ASSERT_FALSE(out.empty());
  std::smatch m;
  ASSERT_TRUE(std::regex_match(out.back(), m,
                               std::regex(R"(autoplay: (\d+) matches, (\d+) kills, (\d+) s longest match, (\d+) objects at the end)")))
      << out.back();
  // One line a match before it, whose kills add up to the total.
  int matches = 0, kills = 0;
  double longest = 0;
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    std::smatch line;
    ASSERT_TRUE(std::regex_match(out[i], line, std::regex(R"(autoplay: match (\d+): (\d+) kills in ([0-9.]+) s \((died|left|playing)\))")))
        << out[i];
    EXPECT_EQ(std::stoi(line[1]), ++matches);
    kills += std::stoi(line[2]);
    longest = std::max(longest, std::stod(line[3]));
  }
  EXPECT_GE(matches, 1);
  EXPECT_EQ(std::stoi(m[1]), matches);
  EXPECT_EQ(std::stoi(m[2]), kills);
  EXPECT_NEAR(std::stod(m[3]), longest, 0.51);
  EXPECT_EQ(std::stoul(m[4]), end["objects"].size());
}

}  // namespace
