// The game started on a data folder whose saved state is damaged, as a crash,
// a full disk, a bad copy or a curious user leaves it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRun.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace e2e;

namespace {

// A count of zero or less gives an empty string. The nested cases below use it to build text far
// too deep to write out by hand.
std::string repeated(const std::string& part, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += part;
  return out;
}

// Looks for the prefix at position 0 only, so a line that quotes it further on does not count. A
// last line without a newline is still read.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

// What the first frames of the game scene write on an empty saved state.
const json kDefaults = {{"Howplay", 0}, {"Sound", 1}, {"scoreMax", 0}};

class BadStoreFile : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = scratch_.path() / "data";
    fs::create_directories(data_);
    file_ = data_ / "store.json";
  }
  void TearDown() override {
    // A failed test asks for its folder to be kept, because the store, the files moved aside and
    // the dump show what went wrong.
    if (HasFailure()) scratch_.keep();
  }
  // Two frames of the game scene; the run's state dump.
  json start(RunResult& r) {
    const fs::path dump = scratch_.path() / "dump.json";
    // A run that ends before it writes its dump must not be judged by the dump of the case before
    // it. Removing a file that does not exist is no error here.
    fs::remove(dump);
    r = runProgram(QUIVER_BIN,
                   {"--headless", "--data-dir", data_.string(), "--fixed-dt", "0.016666667", "--seed", "5", "--frames",
                    "2", "--scene", "scene1", "--dump-state", dump.string()},
                   {}, scratch_.path());
    return readJson(dump);
  }
  // The one warning of a run: on standard error and in the dump's log.
  void expectOneWarning(const RunResult& r, const json& dump, const std::string& part) {
    const std::vector<std::string> warnings = linesStartingWith(r.err, "[warning]");
    // The size is asserted because the next lines read the first entry. A failed assertion leaves
    // only this helper, and the calling test goes on.
    ASSERT_EQ(warnings.size(), 1u) << r.err;
    EXPECT_NE(warnings[0].find(part), std::string::npos) << warnings[0];
    EXPECT_LT(warnings[0].size(), 600u) << "cut short";
    EXPECT_TRUE(linesStartingWith(r.err, "[error]").empty()) << r.err;
    int notInfo = 0;
    // An entry without a level reads as an empty string and so counts as not info.
    for (const auto& l : dump["log"]) notInfo += l.value("level", "") != "info";
    EXPECT_EQ(notInfo, 1) << dump["log"].dump();
  }
  std::vector<fs::path> asideFiles() const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(data_))
      if (e.path().filename().string().rfind("store.json.corrupt-", 0) == 0) out.push_back(e.path());
    return out;
  }

  ScratchFolder scratch_;
  fs::path data_, file_;
};

TEST_F(BadStoreFile, IsMovedAsideWithOneWarningAndTheGameStartsFromDefaults) {
  const std::string saved = "{\n  \"Howplay\": 1,\n  \"Sound\": 0,\n  \"TotalCash\": 42,\n  \"scoreMax\": 17\n}\n";
  std::string flipped = saved;
  // Index 4 follows the brace, the newline and two spaces. The flip turns the quote, 0x22, into
  // 0x23, which is '#'.
  flipped[4] = static_cast<char>(flipped[4] ^ 0x01);  // "Howplay" loses its opening quote
  // The text is 70 bytes long, so the cut at 35 falls just after the opening quote of "TotalCash".
  // The NUL at 20 lands between the indent and "Sound". 4294967296 is 2^32, one more than an
  // unsigned 32-bit number holds.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"cut short", saved.substr(0, saved.size() / 2)},
      {"empty", ""},
      {"zero-filled", std::string(4096, '\0')},
      {"NUL inside", saved.substr(0, 20) + '\0' + saved.substr(20)},
      {"bit-flipped", flipped},
      {"an array", "[1, 2, 3]"},
      {"a string value", R"({"Sound": "1"})"},
      {"a fraction", R"({"scoreMax": 2.5})"},
      {"beyond 32 bits", R"({"TotalCash": 4294967296})"},
      {"deep nesting", repeated("{\"a\":", 50000) + "0" + repeated("}", 50000)},
      {"deep arrays", repeated("[", 100000) + repeated("]", 100000)},
      {"huge", "{\"TotalCash\": 1, \"x\": \"" + std::string(8 << 20, 'x') + "\"}"},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    // Each case must find exactly one file moved aside, so those of earlier cases go first.
    for (const auto& p : asideFiles()) fs::remove(p);
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the program starts. Opening it also truncates the file left by the previous case.
    std::ofstream(file_, std::ios::binary) << text;
    RunResult r;
    const json dump = start(r);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<fs::path> aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readText(aside[0]), text) << "kept byte for byte";
    expectOneWarning(r, dump, "store: " + file_.string() + " is corrupt (");
    // The defaults have no "TotalCash", so this also shows that nothing of the damaged text was
    // carried over.
    EXPECT_EQ(dump["store"], kDefaults);
    EXPECT_EQ(readJson(file_), kDefaults) << "a fresh file in its place";
  }
}

TEST_F(BadStoreFile, WhatIsNotAFileIsLeftUntouchedAndTheRunKeepsItsStateInMemory) {
  // The makers are functions so that each runs only after the previous case's object is removed.
  // Opening a pipe for reading normally blocks until a writer comes, so a plain open of that path
  // would hang the run.
  const std::vector<std::pair<std::string, std::function<bool()>>> cases = {
      {"a folder",
       [&] {
         fs::create_directory(file_);
         std::ofstream(file_ / "inside") << "mine";
         return true;
       }},
      {"a pipe", [&] { return mkfifo(file_.c_str(), 0600) == 0; }},
  };
  for (const auto& [what, make] : cases) {
    SCOPED_TRACE(what);
    // The folder case leaves a file inside, which a plain remove would refuse. On the first pass
    // there is nothing to remove, and that is fine.
    fs::remove_all(file_);
    ASSERT_TRUE(make());
    // The type is taken without opening the path or following a link, and compared again after the
    // run to show that nothing was put in its place.
    const fs::file_type type = fs::symlink_status(file_).type();
    RunResult r;
    const json dump = start(r);
    EXPECT_EQ(r.status, 0) << r.err;
    expectOneWarning(r, dump, "store: cannot read " + file_.string());
    EXPECT_EQ(dump["store"], kDefaults) << "kept in memory";
    EXPECT_EQ(fs::symlink_status(file_).type(), type);
    EXPECT_TRUE(asideFiles().empty());
    if (type == fs::file_type::directory) {
      EXPECT_EQ(readText(file_ / "inside"), "mine");
    }
  }
}

}  // namespace
