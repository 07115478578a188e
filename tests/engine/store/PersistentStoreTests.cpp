/*
 * Exercises a store of named ints, first in memory and then as store.json in a temporary folder. A
 * set is visible at once; save() also counts the save and notes its frame, while a frame that
 * changed something is written at its end even without one. Writes finish later, so tests that
 * read a written file while its store is alive call waitForWrites() first, and others let the
 * store's destructor complete them. The later tests plant damaged, unreadable or unrelated files
 * and check what is moved aside, what stays untouched and what is logged.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/store/PersistentStore.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps each byte, which the byte-for-byte comparisons need. A file that cannot be
// opened gives an empty string, not an error.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeText(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Sorted because directory iteration has no defined order. Links and folders are listed by name
// too, so a leftover of any kind shows up in a comparison.
std::vector<std::string> listFolder(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Filters by level and substring, so a warning can be counted even when other lines are logged
// around it.
int countLogLines(LogLevel level, const std::string& part) {
  int n = 0;
  for (auto& l : Log::lines())
    if (l.level == level && l.text.find(part) != std::string::npos) ++n;
  return n;
}

// Saves from inside chosen frames, as the game's components do.
class Saver : public Component {
  QUIVER_COMPONENT(Saver)
 public:
  std::vector<uint64_t> saveOn;
  void update() override {
    // The frame number doubles as the stored value, so the final scoreMax tells which save came
    // last.
    const uint64_t f = engine().time().frameCount;
    for (uint64_t s : saveOn)
      if (s == f) {
        PersistentStore::current().set("scoreMax", static_cast<int>(f));
        PersistentStore::current().save();
      }
  }
};

class StoreRules : public testing_support::EngineFixture {};

TEST_F(StoreRules, AbsentKeysReadZeroAndWritesAreSeenAtOnce) {
  PersistentStore& s = PersistentStore::current();
  EXPECT_FALSE(s.has("TotalCash"));
  EXPECT_EQ(s.get("TotalCash"), 0);

  s.set("TotalCash", 20);
  EXPECT_TRUE(s.has("TotalCash"));
  EXPECT_EQ(s.get("TotalCash"), 20);
  EXPECT_FALSE(s.has("totalcash"));  // keys are case-sensitive

  // A stored 0 is present, unlike an absent key.
  s.set("Howplay", 0);
  EXPECT_TRUE(s.has("Howplay"));

  // The two ends of the int range would show a value narrowed or used as a marker for "absent".
  for (int v : {INT_MIN, -1, 2, INT_MAX}) {
    s.set("Sound", v);
    EXPECT_EQ(s.get("Sound"), v);
  }
}

TEST_F(StoreRules, CurrentIsTheEnginesStore) {
  EXPECT_EQ(&PersistentStore::current(), engine().system<PersistentStore>());
  PersistentStore::current().set("FirstTime", 1);
  EXPECT_EQ(engine().system<PersistentStore>()->get("FirstTime"), 1);
}

TEST(StoreMissing, AProgramWithoutAStoreStopsAtItsFirstUseInsteadOfLosingEverySave) {
  // The threadsafe style starts the test program afresh for the dying statement instead of only
  // forking, which matters when other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Two different failures are told apart by their messages: here an engine exists but has no
  // store, below there is no engine at all. A plain TEST is used because the fixture would supply
  // both.
  EXPECT_DEATH(
      {
        Engine bare;
        PersistentStore::current().set("TotalCash", 20);
      },
      "store: the engine has no PersistentStore system; every save would be lost");
  EXPECT_DEATH(PersistentStore::current(), "no engine, so no PersistentStore system");
}

TEST_F(StoreRules, ExplicitSavesAreCountedWithTheirFrames) {
  SceneObject* o = engine().createObject("Saver");
  o->addComponent<Saver>()->saveOn = {2, 4};
  step(6);
  PersistentStore& s = PersistentStore::current();
  EXPECT_EQ(s.saveCount(), 2);
  // Six frames run but only the two chosen ones save, so neither the other frames nor the writes
  // they cause may be counted.
  EXPECT_EQ(std::vector<uint64_t>(s.saveFrames().begin(), s.saveFrames().end()), (std::vector<uint64_t>{2, 4}));
  EXPECT_EQ(s.get("scoreMax"), 4);
}

TEST_F(StoreRules, TheFramesOfTheMostRecentTenThousandSavesAreKeptAndEverySaveCounted) {
  PersistentStore& s = PersistentStore::current();
  for (int i = 0; i < 10003; ++i) {
    s.save();
    // Steps after saves 0, 1000, ... 10000, eleven times in all. The last two saves therefore fall
    // in frame 11, the value expected at the back.
    if (i % 1000 == 0) step();
  }
  EXPECT_EQ(s.saveCount(), 10003);
  EXPECT_EQ(s.saveFrames().size(), 10000u);
  // 10003 saves less the 10000 kept leaves 3 dropped, and the oldest go first, since the newest
  // frame is still at the back.
  EXPECT_EQ(s.saveFrames().dropped(), 3u);
  EXPECT_EQ(s.saveFrames().back(), 11u);
}

// A data folder of its own for each test, like one user's machine.
class StoreFile : public testing_support::EngineFixture {
 protected:
  StoreFile() {
    std::string tmpl = (fs::temp_directory_path() / "quiver-store-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so it needs a writable buffer and not a
    // constant.
    dir = mkdtemp(tmpl.data());
    file = dir / PersistentStore::kFileName;
  }
  ~StoreFile() override {
    std::error_code ec;
    // A test may have taken write permission from the folder, and then its entries could not be
    // removed. Errors go to ec, because a throw from a destructor would end the program.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }
  // A missing or half-written file makes the parse throw, which fails the calling test.
  nlohmann::json onDisk() const { return nlohmann::json::parse(readText(file)); }
  std::vector<fs::path> asideFiles() const {
    std::vector<fs::path> out;
    // rfind with start 0 matches only at the beginning of the name, which makes it a prefix test.
    for (auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind("store.json.corrupt-", 0) == 0) out.push_back(e.path());
    return out;
  }
  fs::path dir, file;
};

TEST_F(StoreFile, ValuesLastAcrossTwoRuns) {
  {
    // The inner scope ends the first run before the second opens the same folder, so run2 can
    // learn the values only from the file.
    PersistentStore run1(dir);
    run1.set("scoreMax", 2);
    run1.set("TotalCash", -7);
    run1.set("Sound", 0);
    run1.set("RibbonBuyed4", INT_MAX);
    run1.set("BladeBuyed4", INT_MIN);
    run1.save();
  }
  PersistentStore run2(dir);
  EXPECT_EQ(run2.values(), (std::map<std::string, int>{
                               {"scoreMax", 2}, {"TotalCash", -7}, {"Sound", 0},
                               {"RibbonBuyed4", INT_MAX}, {"BladeBuyed4", INT_MIN}}));
  EXPECT_TRUE(run2.has("Sound"));
  // Saves are counted per run; the count is not part of the file.
  EXPECT_EQ(run2.saveCount(), 0);
}

TEST_F(StoreFile, OrderlyEndWritesWhatNoSaveFollowed) {
  {
    PersistentStore run1(dir);
    run1.set("SelectPlayer", 1);
  }
  // No save and no frame ever ran for this value, so only the destructor can have written it.
  EXPECT_EQ(PersistentStore(dir).get("SelectPlayer"), 1);
}

TEST_F(StoreFile, AChangedFrameIsFlushedWithoutCountingASave) {
  Engine e;
  // The engine owns the store from here on and the reference stays usable as long as the engine
  // lives. Only the frames run by this engine flush it.
  auto& s = e.addSystem(std::make_unique<PersistentStore>(dir));
  s.set("TotalCash", 5);
  e.runFrame(0.1f);
  // Handed to the writer at the frame's end, on disk once it is done.
  s.waitForWrites();
  EXPECT_EQ(onDisk(), nlohmann::json({{"TotalCash", 5}}));
  EXPECT_EQ(s.writeCount(), 1);
  EXPECT_EQ(s.saveCount(), 0);

  e.runFrame(0.1f);
  s.set("TotalCash", 5);  // the same value changes nothing
  // Two frames have passed by now, one without a set and one with an equal value. Neither marks
  // the store as changed, so the write count stays at 1.
  e.runFrame(0.1f);
  s.waitForWrites();
  EXPECT_EQ(s.writeCount(), 1);

  s.set("TotalCash", 6);
  e.runFrame(0.1f);
  s.waitForWrites();
  EXPECT_EQ(onDisk()["TotalCash"], 6);
  EXPECT_EQ(s.writeCount(), 2);
  EXPECT_EQ(s.saveCount(), 0);
}

TEST_F(StoreFile, SaveReplacesTheFileAndLeavesNoTemporaryFile) {
  // The value already in the file must survive: it is loaded first and written back together with
  // the new key.
  writeText(file, R"({"scoreMax": 3})");
  PersistentStore s(dir);
  s.set("Howplay", 1);
  s.save();
  s.waitForWrites();
  EXPECT_EQ(listFolder(dir), std::vector<std::string>{"store.json"});
  EXPECT_EQ(onDisk(), nlohmann::json({{"scoreMax", 3}, {"Howplay", 1}}));
}

TEST_F(StoreFile, TemporaryFilesOfEarlierRunsGoAndLinksUnderTheirNamesAreNeverFollowed) {
  const fs::path outside = dir / "outside";
  fs::create_directory(outside);
  writeText(outside / "target", "not the store's");
  // Removing this entry has to remove the link alone. Following it would empty the folder it
  // points to.
  fs::create_directory_symlink(outside, dir / "store.json.tmp-dir");
  fs::create_symlink(outside / "target", dir / "store.json.tmp");  // the name older versions used
  fs::create_symlink(outside / "target", dir / "store.json.tmp-00000000deadbeef");
  // A dangling link: opening it for writing would create the file it names, which the listing of
  // the outside folder further down would reveal.
  fs::create_symlink(outside / "nothing-yet", dir / "store.json.tmp-00000000feedf00d");
  writeText(dir / "store.json.tmp-0000000000c0ffee", "{\"TotalCash\": 1");  // a run killed mid-write
  // One that another running copy is writing right now.
  writeText(dir / "store.json.tmp-00000000000a11ve", "{");
  const int busy = ::open((dir / "store.json.tmp-00000000000a11ve").c_str(), O_RDONLY);
  // A flock belongs to the open file, not to the process, so the store's own attempt to lock this
  // file conflicts even though both sides run in the same process. The lock is what marks the file
  // as in use.
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);
  // Shares the first letters of the temporary names but lacks the dash after "tmp", so it must be
  // left alone.
  writeText(dir / "store.json.tmpl", "someone else's");
  {
    PersistentStore s(dir);
    s.set("TotalCash", 7);
    s.save();
    s.waitForWrites();
    EXPECT_EQ(listFolder(dir), (std::vector<std::string>{"outside", "store.json", "store.json.tmp-00000000000a11ve",
                                                          "store.json.tmpl"}));
  }
  ::close(busy);
  // symlink_status looks at the entry itself; a plain status would report a link to a regular file
  // as regular.
  EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::regular);
  EXPECT_EQ(onDisk(), nlohmann::json({{"TotalCash", 7}}));
  EXPECT_EQ(readText(outside / "target"), "not the store's");
  EXPECT_EQ(listFolder(outside), std::vector<std::string>{"target"});
  EXPECT_TRUE(Log::lines().empty());
}

TEST_F(StoreFile, AKeyThatIsNotUtf8DoesNotStopTheSave) {
  PersistentStore s(dir);
  s.set("scoreMax", 4);
  // The JSON library throws by default when it has to write a string that is not valid UTF-8. One
  // such key must not cost the other values their place in the file.
  s.set("bad\xff", 1);
  s.save();
  s.waitForWrites();
  EXPECT_EQ(onDisk()["scoreMax"], 4);
}

TEST_F(StoreFile, AMissingFolderIsCreatedWithItsParents) {
  const fs::path nested = dir / "a" / "b";
  PersistentStore s(nested);
  ASSERT_TRUE(s.persistent());
  s.set("FirstTime", 1);
  s.save();
  s.waitForWrites();
  EXPECT_EQ(nlohmann::json::parse(readText(nested / "store.json")), nlohmann::json({{"FirstTime", 1}}));
}

std::string repeated(const std::string& part, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += part;
  return out;
}

// A saved state as the game writes it, with one byte's bits flipped.
std::string bitFlipped() {
  std::string text = "{\n  \"Sound\": 1,\n  \"TotalCash\": 42\n}\n";
  // 0x22 XOR 0x5a is 0x78. The key's string then has no closing quote and runs on into the line
  // feed, which is why the expected message names U+000A and not the changed byte.
  text[10] = static_cast<char>(text[10] ^ 0x5a);  // the quote after "Sound" becomes 'x'
  return text;
}

struct CorruptCase {
  std::string what;
  std::string text;
  // Matched right after the opening parenthesis and without a closing one, so a case may give just
  // the start of the message.
  std::string reason;  // in the warning
};
// googletest calls this to print a parameter. Printing the short label keeps texts of up to a
// megabyte out of the output.
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.what; }

class CorruptStoreFile : public StoreFile, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptStoreFile, IsMovedAsideWithOneShortWarningAndDefaultsUsed) {
  const std::string& text = GetParam().text;
  writeText(file, text);
  {
    PersistentStore s(dir);
    EXPECT_TRUE(s.values().empty());
    // The damaged file has been renamed out of the way, so the name is free and the run can still
    // write.
    EXPECT_TRUE(s.persistent());
    EXPECT_FALSE(fs::exists(file));

    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readText(aside[0]), text);  // kept byte for byte
    ASSERT_EQ(Log::lines().size(), 1u);
    const std::string& warning = Log::lines()[0].text;
    EXPECT_EQ(Log::lines()[0].level, LogLevel::Warning);
    EXPECT_NE(warning.find(file.string() + " is corrupt"), std::string::npos) << warning;
    EXPECT_NE(warning.find(aside[0].string()), std::string::npos) << warning;
    EXPECT_NE(warning.find("(" + GetParam().reason), std::string::npos) << warning;
    // The message holds the path twice, once with the aside suffix, and the remaining 300
    // characters bound everything else. A key of 100000 characters must therefore be shortened.
    EXPECT_LT(warning.size(), 2 * file.string().size() + 300) << "cut short";
    // Together with the single log entry this keeps the warning on one line, even when the damaged
    // text holds line breaks.
    EXPECT_EQ(warning.find('\n'), std::string::npos);

    s.set("scoreMax", 1);
    s.save();
  }
  // The store has been destroyed, so its last write is complete and no wait is needed.
  EXPECT_EQ(onDisk(), nlohmann::json({{"scoreMax", 1}}));
  ASSERT_EQ(asideFiles().size(), 1u);
  EXPECT_EQ(readText(asideFiles()[0]), text);
}

// Far longer than a warning may be; the expected reasons show its first 40 characters followed by
// "...".
const std::string kLongKey = repeated("k", 100000);

INSTANTIATE_TEST_SUITE_P(
    Kinds, CorruptStoreFile,
    ::testing::Values(
        CorruptCase{"empty", "", "the file is empty"},
        CorruptCase{"blank", " \n\t ",
                    "not JSON: parse error at line 2, column 3: syntax error while parsing value - unexpected end of input"},
        CorruptCase{"not JSON", "scoreMax=3", "not JSON: parse error at line 1, column 1: syntax error while parsing value - invalid literal"},
        CorruptCase{"cut short", R"({"scoreMax": 3, "Sound)",
                    "not JSON: parse error at line 1, column 23: syntax error while parsing object key - invalid string: missing closing quote"},
        CorruptCase{"cut after a value", R"({"scoreMax": 3)",
                    "not JSON: parse error at line 1, column 15: syntax error while parsing object - unexpected end of input; expected '}'"},
        CorruptCase{"zero-filled", std::string(4096, '\0'), "the file holds a NUL byte (at byte 0)"},
        CorruptCase{"NUL inside", std::string("{\"Sound\": 1,\0 \"TotalCash\": 2}", 30), "the file holds a NUL byte (at byte 12)"},
        CorruptCase{"zeros after the object", std::string("{\"Sound\": 1}\0\0\0\0", 16), "the file holds a NUL byte (at byte 12)"},
        CorruptCase{"bit-flipped", bitFlipped(),
                    "not JSON: parse error at line 3, column 0: syntax error while parsing object key - invalid string: control character U+000A (LF)"},
        CorruptCase{"not UTF-8", "{\"Sound\xff\": 1}",
                    "not JSON: parse error at line 1, column 8: syntax error while parsing object key - invalid string: ill-formed UTF-8 byte"},
        CorruptCase{"text after the object", R"({"Sound": 1} {"Sound": 0})",
                    "not JSON: parse error at line 1, column 14: syntax error while parsing value - unexpected '{'; expected end of input"},
        CorruptCase{"an array", "[1, 2]", "the top level is an array, not an object"},
        CorruptCase{"a number", "7", "the top level is a number, not an object"},
        CorruptCase{"a string", R"("Sound")", "the top level is a string, not an object"},
        CorruptCase{"null", "null", "the top level is null, not an object"},
        CorruptCase{"a fraction", R"({"scoreMax": 1.5})", "the value of \"scoreMax\" is 1.5, not a 32-bit integer"},
        CorruptCase{"an exponent", R"({"scoreMax": 1e3})", "the value of \"scoreMax\" is 1e3, not a 32-bit integer"},
        CorruptCase{"above 32 bits", R"({"scoreMax": 1, "TotalCash": 2147483648})",
                    "the value of \"TotalCash\" is 2147483648, not a 32-bit integer"},
        CorruptCase{"below 32 bits", R"({"TotalCash": -2147483649})",
                    "the value of \"TotalCash\" is -2147483649, not a 32-bit integer"},
        CorruptCase{"beyond 64 bits", R"({"TotalCash": 18446744073709551616})",
                    "the value of \"TotalCash\" is 18446744073709551616, not a 32-bit integer"},
        CorruptCase{"a long number", "{\"TotalCash\": 1" + std::string(100000, '0') + "}",
                    "not JSON: number overflow parsing '1000000000"},
        CorruptCase{"a string value", R"({"Sound": "1"})", "the value of \"Sound\" is \"1\", not a 32-bit integer"},
        CorruptCase{"a boolean", R"({"Sound": true})", "the value of \"Sound\" is true, not a 32-bit integer"},
        CorruptCase{"null value", R"({"Sound": null})", "the value of \"Sound\" is null, not a 32-bit integer"},
        CorruptCase{"an object value", R"({"Sound": 1, "Shop": {}})",
                    "the value of \"Shop\" is an object, not a 32-bit integer"},
        CorruptCase{"an array value", R"({"Sound": [1]})", "the value of \"Sound\" is an array, not a 32-bit integer"},
        CorruptCase{"a control character in a key", "{\"So\\u001b[2Jund\": true}",
                    "the value of \"So\\x1b[2Jund\" is true"},
        CorruptCase{"a long key", "{\"" + kLongKey + "\": false}", "the value of \"" + kLongKey.substr(0, 40) + "...\" is"},
        CorruptCase{"a long string value", "{\"Sound\": \"" + kLongKey + "\"}",
                    "the value of \"Sound\" is \"" + kLongKey.substr(0, 40) + "...\", not"},
        CorruptCase{"deep nesting", repeated("{\"a\":", 50000) + "1" + repeated("}", 50000),
                    "the value of \"a\" is an object, not a 32-bit integer"},
        CorruptCase{"deep arrays", repeated("[", 100000) + repeated("]", 100000),
                    "the top level is an array, not an object"},
        CorruptCase{"huge", "{\"Sound\": 1" + std::string(PersistentStore::kMaxFileBytes, ' ') + "}",
                    "the file is larger than a saved state can be (1048576 bytes)"}),
    [](const ::testing::TestParamInfo<CorruptCase>& info) {
      std::string name;
      // Test names may hold only letters, digits and underscores, so "cut short" becomes
      // cut_short. Labels that differ only in punctuation would collide, and names must be unique.
      // The cast is needed because isalnum is undefined for negative char values.
      for (char c : info.param.what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(StoreFileText, ValidTextGivesItsValues) {
  // Covers what counts as valid: no keys at all, space around the object, both ends of the range,
  // a repeated key where the last value wins, an escaped character stored as UTF-8, and an empty
  // key.
  const std::vector<std::pair<std::string, std::map<std::string, int>>> cases = {
      {"{}", {}},
      {" {\"Sound\": 1, \"TotalCash\": -2147483648, \"scoreMax\": 2147483647}\n",
       {{"Sound", 1}, {"TotalCash", INT_MIN}, {"scoreMax", INT_MAX}}},
      {R"({"Sound": 1, "Sound": 0})", {{"Sound", 0}}},
      {R"({"caf\u00e9": 3, "": 4})", {{"caf\xc3\xa9", 3}, {"", 4}}},
  };
  for (const auto& [text, values] : cases) {
    SCOPED_TRACE(text);
    const StoreFileContent c = PersistentStore::parseFile(text);
    EXPECT_EQ(c.error, "");
    EXPECT_EQ(c.values, values);
  }
  // "Sound" is valid and comes before the bad value, yet it must not be kept: a partly read state
  // would mix stored values with defaults.
  EXPECT_TRUE(PersistentStore::parseFile(R"({"Sound": 1, "Shop": {}})").values.empty()) << "all or nothing";
}

TEST_F(StoreFile, TwoCorruptFilesInOneSecondKeepTheirOwnNames) {
  writeText(file, "first");
  // Opening the store moves the first file aside at once, which frees the name for the second.
  // Both normally happen within one second, so a name built from the time alone would let the
  // second replace the first.
  PersistentStore a(dir);
  writeText(file, "second");
  PersistentStore b(dir);
  auto aside = asideFiles();
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> texts{readText(aside[0]), readText(aside[1])};
  // The folder's iteration order is undefined, so the contents are compared sorted.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"first", "second"}));
}

TEST_F(StoreFile, WhatCannotBeReadAsAFileIsLeftAloneAndTheRunKeepsItsStateInMemory) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    // Called after the store is gone, so a write from its destructor would be noticed as well.
    std::function<bool(const fs::path&)> untouched;
  };
  const std::vector<Case> cases = {
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, [](const fs::path& p) { return fs::is_directory(p); }},
      {"a pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       [](const fs::path& p) { return fs::is_fifo(p); }},
      {"a file without read permission",
       [](const fs::path& p) {
         writeText(p, R"({"Sound": 0})");
         fs::permissions(p, fs::perms::none);
       },
       [](const fs::path& p) {
         // The test itself needs read permission back before it can compare the contents.
         fs::permissions(p, fs::perms::owner_read);
         return readText(p) == R"({"Sound": 0})";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "a file without read permission" && geteuid() == 0) continue;  // root reads it anyway
    // Clears what the previous case left under the same name; remove_all also handles a folder.
    fs::remove_all(file);
    c.make(file);
    // Without this the single-warning check would also count the warnings of earlier cases.
    Log::clear();
    {
      // Opening a pipe for reading normally blocks until something opens it for writing.
      PersistentStore s(dir);  // a pipe with no writer must not hang this
      EXPECT_FALSE(s.persistent());
      ASSERT_EQ(Log::lines().size(), 1u);
      EXPECT_EQ(Log::lines()[0].level, LogLevel::Warning);
      EXPECT_NE(Log::lines()[0].text.find("cannot read " + file.string()), std::string::npos) << Log::lines()[0].text;
      s.set("TotalCash", 9);
      EXPECT_EQ(s.get("TotalCash"), 9);  // the run goes on in memory
      s.save();
      // The save is counted although nothing reaches the disk.
      EXPECT_EQ(s.saveCount(), 1);
    }
    EXPECT_TRUE(c.untouched(file));
    // A single entry means no temporary file and no moved-aside copy was left either.
    EXPECT_EQ(listFolder(dir), std::vector<std::string>{"store.json"});
  }
}

// Runs `check` as a user who is bound by file permissions: this process when
// it is not root; as root (CI), a child process that becomes "nobody" after
// `folder` was given to that user. What `check` returns is "" or what failed.
std::string asUnprivilegedOwnerOf(const fs::path& folder, const std::function<std::string()>& check) {
  // An ordinary user is already held by the permissions, so the check runs right here and no child
  // is needed.
  if (geteuid() != 0) return check();
  const passwd* nobody = getpwnam("nobody");
  const uid_t uid = nobody ? nobody->pw_uid : 65534;
  const gid_t gid = nobody ? nobody->pw_gid : 65534;
  // lchown changes a link itself and not its target, so nothing outside the folder changes hands.
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (lchown(e.path().c_str(), uid, gid) != 0) return "cannot give " + e.path().string() + " away";
  if (lchown(folder.c_str(), uid, gid) != 0) return "cannot give " + folder.string() + " away";
  // The child has its own copy of memory, so assertions failing there would not reach this
  // process. The pipe carries its result back as text.
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    // The order matters: groups first, user last, because after setuid the process may no longer
    // change its groups.
    std::string failed = setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0 ? check()
                                                                                             : "cannot become nobody";
    if (failed.empty() && geteuid() == 0) failed = "still root";
    (void)!write(fds[1], failed.data(), failed.size());
    // Leaves without running destructors or exit handlers; otherwise the child would go on through
    // the fixture's cleanup and the rest of the test program.
    _exit(0);
  }
  // The read below ends only when no write end is open, so this process must close its own copy
  // first.
  close(fds[1]);
  std::string failed;
  char buffer[512];
  // Reads to the end before waiting for the child. A message larger than the pipe's buffer would
  // otherwise block the child in write while this process waits for it to exit.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) failed.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed += " (the unprivileged run did not end normally)";
  if (lchown(folder.c_str(), 0, 0) != 0) failed += " (cannot take the folder back)";
  return failed;
}

TEST_F(StoreFile, ACorruptFileThatCannotBeMovedIsKeptAndNotWritten) {
  writeText(file, "garbage");
  const std::string failed = asUnprivilegedOwnerOf(dir, [&]() -> std::string {
    // Renaming or creating an entry needs write permission on the folder, while the file itself
    // stays readable. The store therefore sees the damage but cannot move it aside.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    std::string failed;
    {
      // The scope covers the destructor too: neither save() nor the orderly end may overwrite the
      // only copy of the damaged data.
      PersistentStore s(dir);
      if (s.persistent()) failed += "the store writes the file; ";
      if (!loggedContaining("could not be moved aside")) failed += "no warning that the file could not be moved; ";
      s.set("TotalCash", 1);
      s.save();
    }
    // Restored before returning, so that the folder can be listed and cleaned up afterwards.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
    return failed;
  });
  EXPECT_EQ(failed, "");
  EXPECT_EQ(readText(file), "garbage");
  EXPECT_EQ(listFolder(dir), std::vector<std::string>{"store.json"});
}

TEST_F(StoreFile, AFailingDiskWarnsOnceAndIsRetried) {
  Engine e;
  auto& s = e.addSystem(std::make_unique<PersistentStore>(dir));
  // The store was opened on an existing folder and loses it afterwards, so each later write fails
  // while the store still counts as persistent.
  fs::remove_all(dir);
  s.set("TotalCash", 3);
  for (int i = 0; i < 3; ++i) {
    e.runFrame(0.1f);
    s.waitForWrites();  // each frame's write has failed before the next frame
  }
  EXPECT_EQ(countLogLines(LogLevel::Warning, "save failed"), 1);
  // A failed write must leave the change marked as pending; that mark is what makes the next frame
  // try again.
  EXPECT_TRUE(s.dirty());

  fs::create_directory(dir);
  // There is no new set() before this frame, so the value on disk can only come from the retry.
  e.runFrame(0.1f);
  s.waitForWrites();
  EXPECT_FALSE(s.dirty());
  EXPECT_EQ(onDisk(), nlohmann::json({{"TotalCash", 3}}));
  EXPECT_EQ(listFolder(dir), std::vector<std::string>{"store.json"});
}

}  // namespace
