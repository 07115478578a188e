#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <map>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/store/PersistentStore.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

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

std::vector<std::string> listFolder(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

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

  for (int v : {INT_MIN, -1, 2, INT_MAX}) {
    s.set("Sound", v);
    EXPECT_EQ(s.get("Sound"), v);
  }
}

TEST_F(StoreRules, CurrentIsTheEnginesStoreOrAProcessWideOne) {
  EXPECT_EQ(&PersistentStore::current(), engine().system<PersistentStore>());
  PersistentStore::current().set("FirstTime", 1);
  {
    Engine bare;  // no store of its own
    PersistentStore& fallback = PersistentStore::current();
    EXPECT_NE(&fallback, engine().system<PersistentStore>());
    EXPECT_EQ(&fallback, &PersistentStore::current());
    EXPECT_FALSE(fallback.persistent());
  }
  EXPECT_EQ(PersistentStore::current().get("FirstTime"), 1);
}

TEST_F(StoreRules, ExplicitSavesAreCountedWithTheirFrames) {
  SceneObject* o = engine().createObject("Saver");
  o->addComponent<Saver>()->saveOn = {2, 4};
  step(6);
  PersistentStore& s = PersistentStore::current();
  EXPECT_EQ(s.saveCount(), 2);
  EXPECT_EQ(s.saveFrames(), (std::vector<uint64_t>{2, 4}));
  EXPECT_EQ(s.get("scoreMax"), 4);
}

// A data folder of its own for each test, like one user's machine.
class StoreFile : public testing_support::EngineFixture {
 protected:
  StoreFile() {
    std::string tmpl = (fs::temp_directory_path() / "quiver-store-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    file = dir / PersistentStore::kFileName;
  }
  ~StoreFile() override {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }
  nlohmann::json onDisk() const { return nlohmann::json::parse(readText(file)); }
  std::vector<fs::path> asideFiles() const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind("store.json.corrupt-", 0) == 0) out.push_back(e.path());
    return out;
  }
  fs::path dir, file;
};

TEST_F(StoreFile, ValuesLastAcrossTwoRuns) {
  {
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
  EXPECT_EQ(run2.saveCount(), 0);
}

TEST_F(StoreFile, OrderlyEndWritesWhatNoSaveFollowed) {
  {
    PersistentStore run1(dir);
    run1.set("SelectPlayer", 1);
  }
  EXPECT_EQ(PersistentStore(dir).get("SelectPlayer"), 1);
}

TEST_F(StoreFile, AChangedFrameIsFlushedWithoutCountingASave) {
  Engine e;
  auto& s = e.addSystem(std::make_unique<PersistentStore>(dir));
  s.set("TotalCash", 5);
  e.runFrame(0.1f);
  // On disk already, as a crash right now would leave it.
  EXPECT_EQ(onDisk(), nlohmann::json({{"TotalCash", 5}}));
  EXPECT_EQ(s.writeCount(), 1);
  EXPECT_EQ(s.saveCount(), 0);

  e.runFrame(0.1f);
  s.set("TotalCash", 5);  // the same value changes nothing
  e.runFrame(0.1f);
  EXPECT_EQ(s.writeCount(), 1);

  s.set("TotalCash", 6);
  e.runFrame(0.1f);
  EXPECT_EQ(onDisk()["TotalCash"], 6);
  EXPECT_EQ(s.writeCount(), 2);
  EXPECT_EQ(s.saveCount(), 0);
}

TEST_F(StoreFile, SaveReplacesTheFileAndLeavesNoTemporaryFile) {
  writeText(file, R"({"scoreMax": 3})");
  PersistentStore s(dir);
  s.set("Howplay", 1);
  s.save();
  EXPECT_EQ(listFolder(dir), std::vector<std::string>{"store.json"});
  EXPECT_EQ(onDisk(), nlohmann::json({{"scoreMax", 3}, {"Howplay", 1}}));
}

TEST_F(StoreFile, AKeyThatIsNotUtf8DoesNotStopTheSave) {
  PersistentStore s(dir);
  s.set("scoreMax", 4);
  s.set("bad\xff", 1);
  s.save();
  EXPECT_EQ(onDisk()["scoreMax"], 4);
}

TEST_F(StoreFile, AMissingFolderIsCreatedWithItsParents) {
  const fs::path nested = dir / "a" / "b";
  PersistentStore s(nested);
  ASSERT_TRUE(s.persistent());
  s.set("FirstTime", 1);
  s.save();
  EXPECT_EQ(nlohmann::json::parse(readText(nested / "store.json")), nlohmann::json({{"FirstTime", 1}}));
}

struct CorruptCase {
  const char* what;
  const char* text;
};
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.what; }

class CorruptStoreFile : public StoreFile, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptStoreFile, IsMovedAsideWithAWarningAndDefaultsUsed) {
  const std::string text = GetParam().text;
  writeText(file, text);
  {
    PersistentStore s(dir);
    EXPECT_TRUE(s.values().empty());
    EXPECT_TRUE(s.persistent());
    EXPECT_FALSE(fs::exists(file));

    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readText(aside[0]), text);  // kept byte for byte
    EXPECT_EQ(countLogLines(LogLevel::Warning, aside[0].string()), 1);

    s.set("scoreMax", 1);
    s.save();
  }
  EXPECT_EQ(onDisk(), nlohmann::json({{"scoreMax", 1}}));
  ASSERT_EQ(asideFiles().size(), 1u);
  EXPECT_EQ(readText(asideFiles()[0]), text);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CorruptStoreFile,
    ::testing::Values(CorruptCase{"empty", ""}, CorruptCase{"not JSON", "scoreMax=3"},
                      CorruptCase{"cut short", R"({"scoreMax": 3, "Sound)"},
                      CorruptCase{"an array", "[1, 2]"}, CorruptCase{"a number", "7"},
                      CorruptCase{"a fraction", R"({"scoreMax": 1.5})"},
                      CorruptCase{"above 32 bits", R"({"scoreMax": 1, "TotalCash": 2147483648})"},
                      CorruptCase{"below 32 bits", R"({"TotalCash": -2147483649})"},
                      CorruptCase{"huge", R"({"TotalCash": 18446744073709551615})"},
                      CorruptCase{"a string", R"({"Sound": "1"})"}, CorruptCase{"a boolean", R"({"Sound": true})"},
                      CorruptCase{"null", R"({"Sound": null})"}, CorruptCase{"an object", R"({"Sound": {}})"}));

TEST_F(StoreFile, TwoCorruptFilesInOneSecondKeepTheirOwnNames) {
  writeText(file, "first");
  PersistentStore a(dir);
  writeText(file, "second");
  PersistentStore b(dir);
  auto aside = asideFiles();
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> texts{readText(aside[0]), readText(aside[1])};
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"first", "second"}));
}

TEST_F(StoreFile, AFileThatCannotBeReadIsNeverWrittenOver) {
  fs::create_directory(file);  // in the way, and unreadable as a store
  {
    PersistentStore s(dir);
    EXPECT_FALSE(s.persistent());
    EXPECT_TRUE(loggedContaining("cannot read " + file.string()));
    s.set("TotalCash", 9);
    EXPECT_EQ(s.get("TotalCash"), 9);  // the run goes on in memory
    s.save();
    EXPECT_EQ(s.saveCount(), 1);
  }
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_EQ(listFolder(dir), std::vector<std::string>{"store.json"});
}

TEST_F(StoreFile, ACorruptFileThatCannotBeMovedIsKeptAndNotWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "a read-only folder does not stop root";
  writeText(file, "garbage");
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  {
    PersistentStore s(dir);
    EXPECT_FALSE(s.persistent());
    EXPECT_TRUE(loggedContaining("could not be moved aside"));
    s.set("TotalCash", 1);
    s.save();
  }
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
  EXPECT_EQ(readText(file), "garbage");
}

TEST_F(StoreFile, AFailingDiskWarnsOnceAndIsRetried) {
  Engine e;
  auto& s = e.addSystem(std::make_unique<PersistentStore>(dir));
  fs::remove_all(dir);
  s.set("TotalCash", 3);
  for (int i = 0; i < 3; ++i) e.runFrame(0.1f);
  EXPECT_EQ(countLogLines(LogLevel::Warning, "save failed"), 1);
  EXPECT_TRUE(s.dirty());

  fs::create_directory(dir);
  e.runFrame(0.1f);
  EXPECT_FALSE(s.dirty());
  EXPECT_EQ(onDisk(), nlohmann::json({{"TotalCash", 3}}));
  EXPECT_EQ(listFolder(dir), std::vector<std::string>{"store.json"});
}

}  // namespace
