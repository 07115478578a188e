// The game started on a data folder whose saved state is damaged, as a crash,
// a full disk, a bad copy or a curious user leaves it.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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

// Looks for the prefix at position 0 alone, so a line that has it further in is not taken. A last
// line without a newline still counts, and empty text gives an empty list.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

// What the first frames of the game scene write on an empty saved state.
const json kDefaults = {{"Howplay", 0}, {"Sound", 1}, {"scoreMax", 0}};

// Each test has a scratch folder of its own, with an empty data folder in it. file_ is just a path
// after SetUp: the test puts there what the game is to find, then calls start and checks what is
// left.
class BadStoreFile : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = scratch_.path() / "data";
    fs::create_directories(data_);
    file_ = data_ / "store.json";
  }
  void TearDown() override {
    if (HasFailure()) scratch_.keep();
  }
  // Two frames of the game scene; the run's state dump.
  json start(RunResult& r) {
    const fs::path dump = scratch_.path() / "dump.json";
    // One test starts the game many times with the same dump path. Without this, a run that ended
    // before writing its dump would be judged by the dump of the case before.
    fs::remove(dump);
    r = runProgram(QUIVER_BIN,
                   {"--headless", "--data-dir", data_.string(), "--fixed-dt", "0.016666667", "--seed", "5", "--frames",
                    "2", "--scene", "scene1", "--dump-state", dump.string()},
                   {}, scratch_.path());
    return readJson(dump);
  }
  // The one warning of a run: on standard error and in the dump's log.
  void expectOneWarning(const RunResult& r, const json& dump, const std::string& part) {
    // The two places are checked apart: standard error must hold one warning and no error, and the
    // dump's log one entry that is not "info".
    std::vector<std::string> warnings = linesStartingWith(r.err, "[warning]");
    // The next start finds the first one's pictures, and says where its own go.
    std::erase_if(warnings, [](const std::string& w) { return w.find("holds pictures of an earlier run") != w.npos; });
    // Guards warnings[0] below. Being an ASSERT in a helper, it leaves the helper alone; the
    // calling test goes on with its own checks.
    ASSERT_EQ(warnings.size(), 1u) << r.err;
    EXPECT_NE(warnings[0].find(part), std::string::npos) << warnings[0];
    // The bound matters for the case of an 8 MiB file: a warning that quoted what it had read
    // would run far past it.
    EXPECT_LT(warnings[0].size(), 600u) << "cut short";
    EXPECT_TRUE(linesStartingWith(r.err, "[error]").empty()) << r.err;
    int notInfo = 0;
    // An entry without a level reads as "" here and so counts as not info.
    for (const auto& l : dump["log"]) notInfo += l.value("level", "") != "info";
    EXPECT_EQ(notInfo, 1) << dump["log"].dump();
  }
  // The part of the name after the dash is left open, so a test can count the files set aside
  // without knowing how they are numbered or dated. The data folder must exist, as the iterator
  // throws otherwise.
  std::vector<fs::path> asideFiles() const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(data_))
      if (e.path().filename().string().rfind("store.json.corrupt-", 0) == 0) out.push_back(e.path());
    return out;
  }

  ScratchFolder scratch_;
  fs::path data_, file_;
};

// Each damaged text goes through the same round: write it, start the game, then find the text
// unchanged under the aside name and the defaults both in the dump and in a new store.json.
TEST_F(BadStoreFile, IsMovedAsideWithOneWarningAndTheGameStartsFromDefaults) {
  const std::string saved = "{\n  \"Howplay\": 1,\n  \"Sound\": 0,\n  \"TotalCash\": 42,\n  \"scoreMax\": 17\n}\n";
  std::string flipped = saved;
  // Index 4 is the first quote, after the brace, the newline and two spaces. 0x22 with its lowest
  // bit flipped is 0x23, so the key starts with # and the text is no longer JSON.
  flipped[4] = static_cast<char>(flipped[4] ^ 0x01);  // "Howplay" loses its opening quote
  // The cases fail at different depths. Some are not JSON: the saved text is 70 bytes, so half of
  // it ends just after the quote that opens "TotalCash". Others parse but hold the wrong thing: an
  // array at the top, a string or a fraction for a number, or 4294967296, which is 2^32 and one
  // more than 32 bits can hold. The deeply nested ones are well-formed, but could exhaust the
  // stack of a parser that recurses at each level.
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
    // Clears what the case before set aside, so that the count of one below speaks for this case.
    for (const auto& p : asideFiles()) fs::remove(p);
    // The temporary stream closes at the end of the statement, so the whole text is on disk before
    // the game starts. It also truncates the fresh store the last case left.
    std::ofstream(file_, std::ios::binary) << text;
    RunResult r;
    const json dump = start(r);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<fs::path> aside = asideFiles();
    // An ASSERT, since aside[0] is read next; a failure here ends the remaining cases too.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readText(aside[0]), text) << "kept byte for byte";
    expectOneWarning(r, dump, "store: " + file_.string() + " is corrupt (");
    EXPECT_EQ(dump["store"], kDefaults);
    EXPECT_EQ(readJson(file_), kDefaults) << "a fresh file in its place";
  }
}

TEST_F(BadStoreFile, WhatIsNotAFileIsLeftUntouchedAndTheRunKeepsItsStateInMemory) {
  // Each case makes its obstacle at the store's own path and says whether that worked, since
  // making a pipe can fail.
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
    // Takes away the last case's obstacle, a folder with its contents included, and does nothing
    // where the path is still free.
    fs::remove_all(file_);
    ASSERT_TRUE(make());
    // Asks for the type without opening the path, which for a pipe with no writer could block.
    const fs::file_type type = fs::symlink_status(file_).type();
    RunResult r;
    // Opening a pipe for reading in the plain way waits for a writer, and none comes here. That
    // this call returns at all is part of what the pipe case checks.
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

namespace {

// The data folder and the places the game writes in it, in the shapes a user,
// a bad copy or a full disk leave them. The recorder is switched on (F9), so
// the run writes pictures as well as its saved state.
enum class Shape { LinkOut, LinkLoop, NoPermission, Pipe, FileInstead, FullDisk };

// One row of the table at the end: what is wrong, where, and what the game must say about it. An
// empty warnings list means the run must stay silent about the shape.
struct FolderShape {
  std::string place;                  // in the data folder; "" for the data folder itself
  Shape shape;
  std::vector<std::string> warnings;  // each warned about once, and nothing else
};

// The words serve both the printed parameter and the test's name, so they must differ from shape
// to shape or two tests would get the same name.
std::string shapeName(Shape s) {
  switch (s) {
    case Shape::LinkOut: return "a link out";
    case Shape::LinkLoop: return "a link loop";
    case Shape::NoPermission: return "without permission";
    case Shape::Pipe: return "a pipe";
    case Shape::FileInstead: return "a file in its place";
    case Shape::FullDisk: return "on a full disk";
  }
  // Reached just for a value outside the enumerators; the switch has no default.
  return "?";
}

// GoogleTest finds this through the parameter's type, so it has to stay in the same namespace as
// FolderShape. Without it a failure would show the parameter as raw bytes.
void PrintTo(const FolderShape& s, std::ostream* os) { *os << (s.place.empty() ? "data folder" : s.place) << " " << shapeName(s.shape); }

// SetUp leaves the data folder unmade, because in some rows the shape itself takes that path.
// TearDown has to undo mounts and permissions before the scratch folder goes away.
class DataFolderShape : public ::testing::TestWithParam<FolderShape> {
 protected:
  void SetUp() override {
    // Readable by the unprivileged user the run may switch to.
    fs::permissions(scratch_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
    data_ = scratch_.path() / "data";
    outside_ = scratch_.path() / "outside";
    fs::create_directories(outside_);
    std::ofstream(scratch_.path() / "input.txt") << "8 key F9\n";
  }
  void TearDown() override {
    // A mounted folder cannot be removed. mounted_ is empty unless mountSmallDisk succeeded.
    if (!mounted_.empty()) ::umount(mounted_.c_str());
    std::error_code ec;  // so that the scratch folder can be removed
    const fs::path place = GetParam().place.empty() ? data_ : data_ / GetParam().place;
    // Gives the owner back the rights that the no-permission shape took. Links are passed over
    // because permissions follows them and would change the target instead.
    if (fs::symlink_status(place, ec).type() != fs::file_type::symlink) fs::permissions(place, fs::perms::owner_all, ec);
    if (HasFailure()) scratch_.keep();
  }
  // A small file system of its own at `at` (a folder made for it), with
  // `room` bytes left free; false (a skip) where none can be mounted.
  bool mountSmallDisk(const fs::path& at, size_t room) {
    fs::create_directories(at);
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=128k,mode=0777") != 0) return false;
    // Set after the mount has succeeded, so TearDown does not unmount something that was never
    // mounted.
    mounted_ = at;
    const struct statvfs none {};
    // Starts from zeros, so if statvfs fails the free space comes out as 0 and no filler is
    // written.
    struct statvfs v = none;
    ::statvfs(at.c_str(), &v);
    // Free blocks times their size. If all 128 KiB are free, that is 131072 bytes, and a room of
    // 8192 makes the filler 122880 bytes long.
    const size_t free = static_cast<size_t>(v.f_bavail) * v.f_frsize;
    if (free > room) std::ofstream(at / "filler", std::ios::binary) << std::string(free - room, 'f');
    return true;
  }
  // Root passes over permission bits, so a run as root would not notice a folder without
  // permission. With unprivileged set, the game is started through setpriv as the user nobody.
  RunResult start(bool unprivileged) {
    std::vector<std::string> args = {"--offscreen", "--screen", "1280x720", "--scene", "scene1", "--frames", "135",
                                     "--fixed-dt", "0.016666667", "--seed", "2", "--data-dir", data_.string(),
                                     "--input", (scratch_.path() / "input.txt").string()};
    if (!unprivileged) return runProgram(QUIVER_BIN, args, {}, scratch_.path());
    // The data folder is the user's own; what is in it (the shape) stays root's.
    const struct passwd* nobody = ::getpwnam("nobody");
    // When the shape is inside the data folder, the user must be able to write around it. When the
    // data folder is itself the shape, it keeps its owner.
    if (nobody && fs::is_directory(data_) && !GetParam().place.empty()) {
      EXPECT_EQ(::chown(data_.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    // These go in front of the game's own arguments; the -- ends setpriv's options, so --offscreen
    // and the rest reach the game.
    args.insert(args.begin(), {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", QUIVER_BIN});
    return runProgram("/usr/bin/setpriv", args, {}, scratch_.path());
  }
  // Every file under the folder (links not followed), by path.
  static std::vector<std::string> filesUnder(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    // Folders are listed as well as files. A folder that is missing or cannot be opened gives an
    // empty list rather than an exception.
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
      out.push_back(it->path().lexically_relative(dir).string());
    // Directory order is unspecified; sorting lets a list from before a run be compared with one
    // from after it.
    std::sort(out.begin(), out.end());
    return out;
  }

  ScratchFolder scratch_;
  fs::path data_, outside_, mounted_;
};

// Builds the shape once, then starts the game twice on it, so the second start also meets whatever
// the first one left.
TEST_P(DataFolderShape, TheGamePlaysOnWithOneWarningAndWritesNothingElsewhere) {
  const FolderShape& s = GetParam();
  const bool root = ::geteuid() == 0;
  const fs::path place = s.place.empty() ? data_ : data_ / s.place;
  // Made just for shapes inside it; for the data folder itself, the path must stay free for the
  // switch below.
  if (!s.place.empty()) fs::create_directories(data_);
  // Decides what belongs at the place: store.json is a file, the other places are folders.
  const bool isFile = s.place == "store.json";
  switch (s.shape) {
    case Shape::LinkOut:
      if (isFile) std::ofstream(outside_ / "kept") << "{\"Howplay\": 1}";
      fs::create_symlink(isFile ? outside_ / "kept" : outside_, place);
      break;
    // The link's target is its own name, relative to its folder: cache points to cache, so
    // following it never ends and opening it fails.
    case Shape::LinkLoop: fs::create_symlink(place.filename(), place); break;
    case Shape::NoPermission:
      if (isFile) std::ofstream(place) << "{\"Howplay\": 1}";
      else fs::create_directories(place);
      // Comes last, after the file has been given its content.
      fs::permissions(place, fs::perms::none);
      break;
    case Shape::Pipe: ASSERT_EQ(::mkfifo(place.c_str(), 0666), 0); break;
    // The wrong kind at the place: a folder where the store file belongs, or a file where a folder
    // belongs.
    case Shape::FileInstead:
      if (isFile) fs::create_directories(place);
      else std::ofstream(place) << "not a folder";
      break;
    // A file system is mounted on a folder, so for store.json the whole data folder becomes the
    // small disk, with 0 bytes left. The other places get 8192 bytes.
    case Shape::FullDisk:
      if (!root) GTEST_SKIP() << "a small disk needs a tmpfs mount, which needs root";
      // Room for the saved state, none for a picture.
      if (!mountSmallDisk(isFile ? data_ : place, isFile ? 0 : 8192)) GTEST_SKIP() << "cannot mount a tmpfs here";
      break;
  }
  const std::vector<std::string> outsideBefore = filesUnder(outside_);
  // The list of names would not show a write through a linked store.json, which changes the
  // contents of kept and not its name.
  const std::string keptBefore = readText(outside_ / "kept");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first start" : "next start");
    // A run that is not root is already bound by the permission bits and needs no change of user.
    const RunResult r = start(root && s.shape == Shape::NoPermission);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    // The undefined behaviour sanitizer can report an error and let the program go on to exit with
    // 0, so the status alone would not show it.
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    EXPECT_TRUE(linesStartingWith(r.err, "[error]").empty()) << r.err;
    std::vector<std::string> warnings = linesStartingWith(r.err, "[warning]");
    // The next start finds the first one's pictures, and says where its own go.
    std::erase_if(warnings, [](const std::string& w) { return w.find("holds pictures of an earlier run") != w.npos; });
    // Together with the counts below, this rules out both a repeated warning and an unexpected
    // one. A full disk under store.json, for example, must give two: one with "store: " and one
    // with "screen capture".
    EXPECT_EQ(warnings.size(), s.warnings.size()) << r.err;
    for (const std::string& part : s.warnings) {
      EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                              [&](const std::string& w) { return w.find(part) != std::string::npos; }),
                1)
          << part << " in:\n" << r.err;
    }
    // A data folder that is a link out is where the link leads.
    if (!(s.place.empty() && s.shape == Shape::LinkOut)) {
      EXPECT_EQ(filesUnder(outside_), outsideBefore) << "nothing written outside the data folder";
    }
    EXPECT_EQ(readText(outside_ / "kept"), keptBefore);
    // A write that fails halfway must leave neither its temporary file nor a stub of a picture
    // under the final name.
    for (const std::string& f : filesUnder(data_)) {
      EXPECT_EQ(f.find(".tmp"), std::string::npos) << f << " left behind";
      if (f.ends_with(".png")) {
        EXPECT_GT(fs::file_size(data_ / f), 1000u) << f;
      }
    }
  }
}

const std::string kRecorder = "screen recorder: ";
const std::string kStore = "store: ";

// Four places by six shapes, 24 rows. The cache rows expect silence throughout. On a full disk at
// the data folder or ScreenshotFolder the state still fits, so just the picture is warned about;
// with store.json the disk has no room at all and both are.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DataFolderShape,
    ::testing::Values(FolderShape{"", Shape::LinkOut, {}},
                      FolderShape{"", Shape::LinkLoop, {kStore}},
                      FolderShape{"", Shape::NoPermission, {kStore}},
                      FolderShape{"", Shape::Pipe, {kStore}},
                      FolderShape{"", Shape::FileInstead, {kStore}},
                      FolderShape{"", Shape::FullDisk, {"screen capture"}},
                      FolderShape{"ScreenshotFolder", Shape::LinkOut, {kRecorder}},
                      FolderShape{"ScreenshotFolder", Shape::LinkLoop, {kRecorder}},
                      FolderShape{"ScreenshotFolder", Shape::NoPermission, {"screen capture"}},
                      FolderShape{"ScreenshotFolder", Shape::Pipe, {kRecorder}},
                      FolderShape{"ScreenshotFolder", Shape::FileInstead, {kRecorder}},
                      FolderShape{"ScreenshotFolder", Shape::FullDisk, {"screen capture"}},
                      FolderShape{"cache", Shape::LinkOut, {}},
                      FolderShape{"cache", Shape::LinkLoop, {}},
                      FolderShape{"cache", Shape::NoPermission, {}},
                      FolderShape{"cache", Shape::Pipe, {}},
                      FolderShape{"cache", Shape::FileInstead, {}},
                      FolderShape{"cache", Shape::FullDisk, {}},
                      FolderShape{"store.json", Shape::LinkOut, {}},
                      FolderShape{"store.json", Shape::LinkLoop, {kStore}},
                      FolderShape{"store.json", Shape::NoPermission, {kStore}},
                      FolderShape{"store.json", Shape::Pipe, {kStore}},
                      FolderShape{"store.json", Shape::FileInstead, {kStore}},
                      FolderShape{"store.json", Shape::FullDisk, {kStore, "screen capture"}}),
    [](const ::testing::TestParamInfo<FolderShape>& info) {
      std::string name = (info.param.place.empty() ? "DataFolder" : info.param.place) + " " + shapeName(info.param.shape);
      // GoogleTest accepts letters, digits and underscores in these names, so "store.json a link
      // out" becomes store_json_a_link_out. The cast below is needed because isalnum is undefined
      // for negative values.
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

}  // namespace
