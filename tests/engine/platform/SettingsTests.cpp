/*
 * Checks how Settings reads a JSON file, lays overrides over it and hands out typed values. Each
 * test writes its text to a settings.json in a temporary folder and loads it from there, except
 * the last, which reads the game's own file. Settings is one static store shared by the process,
 * so the fixture loads the game's file again when a test ends. The calls that can fail return a
 * message, and an empty one means success.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "EngineFixture.h"
#include "engine/platform/Settings.h"

using namespace engine;
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

class SettingsTest : public testing_support::EngineFixture {
 protected:
  SettingsTest() {
    // Only the folder is made here; the settings file does not exist until loadText writes it.
    std::string tmpl = (fs::temp_directory_path() / "quiver-settings-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    file = (dir / "settings.json").string();
  }
  ~SettingsTest() override {
    fs::remove_all(dir);
    Settings::load();  // back to the game's own file for the next test
  }
  std::string loadText(const std::string& text) {
    // The temporary stream truncates the file, then flushes and closes it before loadFrom reads
    // it.
    std::ofstream(file) << text;
    return Settings::loadFrom(file);
  }
  fs::path dir;
  std::string file;
};

struct OverrideCase {
  const char* assignment;
  const char* key;
  Json value;
};
// GoogleTest finds this by its name and prints the assignment for a case instead of raw bytes.
void PrintTo(const OverrideCase& c, std::ostream* os) { *os << c.assignment; }

class SettingsOverride : public SettingsTest, public ::testing::WithParamInterface<OverrideCase> {};

TEST_P(SettingsOverride, ValueIsJsonIfItParsesElseText) {
  // Two of the keys are already in the file with other values, so their cases replace a value
  // while the rest add a key.
  ASSERT_EQ(loadText(R"({"ads.fill": 1, "urls.rate": "https://example.com/old"})"), "");
  ASSERT_EQ(Settings::applyOverride(GetParam().assignment), "");
  const Json* v = Settings::get(GetParam().key);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(*v, GetParam().value);
}

// The first = ends the key, so the rate address keeps its own ?b=c. The address, gallery and the
// empty value do not parse as JSON and stay text; the quoted "1" parses to a string, not the
// number 1.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsOverride,
    ::testing::Values(OverrideCase{"ads.fill=0", "ads.fill", 0}, OverrideCase{"ads.videoSeconds=2.5", "ads.videoSeconds", 2.5},
                      OverrideCase{"urls.rate=https://example.com/a?b=c", "urls.rate", "https://example.com/a?b=c"},
                      OverrideCase{"startScene=gallery", "startScene", "gallery"},
                      OverrideCase{R"(startScene="1")", "startScene", "1"},
                      OverrideCase{R"(buildScenes=["a","b"])", "buildScenes", Json::array({"a", "b"})},
                      OverrideCase{"debug=true", "debug", true}, OverrideCase{"urls.rate=", "urls.rate", ""}));

TEST_F(SettingsTest, MalformedAssignmentsAreRefused) {
  // No equals sign, no key before it, and nothing at all.
  for (const char* bad : {"ads.fill", "=1", ""}) EXPECT_NE(Settings::applyOverride(bad), "") << bad;
}

TEST_F(SettingsTest, OverridesStayAboveTheFileAcrossReloads) {
  loadText(R"({"ads.fill": 1, "ads.loadSeconds": 1.0})");
  Settings::set("ads.fill", 0);
  loadText(R"({"ads.fill": 1, "ads.loadSeconds": 3.0})");
  // The three possible answers differ: 0 is the override, 1 the file's value and 7 the default for
  // a missing key.
  EXPECT_EQ(Settings::getInt("ads.fill", 7), 0);
  EXPECT_FLOAT_EQ(Settings::getFloat("ads.loadSeconds"), 3.0f);
  EXPECT_EQ(Settings::all(), Json({{"ads.fill", 0}, {"ads.loadSeconds", 3.0}}));
  // The file's values are kept beneath the overrides, so its 1 shows again without another load.
  Settings::clearOverrides();
  EXPECT_EQ(Settings::getInt("ads.fill", 7), 1);
}

TEST_F(SettingsTest, TypedReadsFallBackToTheDefaultWithAWarning) {
  loadText(R"({"whole": 2.0, "half": 2.5, "text": "x", "number": 3, "flag": false})");
  EXPECT_EQ(Settings::getInt("whole", -1), 2);
  EXPECT_EQ(Settings::getInt("half", -1), -1);
  EXPECT_TRUE(loggedContaining("\"half\" is 2.5, not a whole number"));
  EXPECT_EQ(Settings::getString("number", "def"), "def");
  EXPECT_FLOAT_EQ(Settings::getFloat("text", 0.25f), 0.25f);
  // The default is the opposite of the stored value, so a stored false cannot pass for a missing
  // key.
  EXPECT_EQ(Settings::getBool("flag", true), false);
  EXPECT_EQ(Settings::getString("absent", "def"), "def");
  EXPECT_EQ(Settings::get("absent"), nullptr);
}

TEST_F(SettingsTest, ABadFileGivesNoSettingsAndAMessageNamingIt) {
  // One text is cut short; the other is valid JSON but an array, where an object of keys is
  // needed.
  for (const char* text : {R"({"ads.fill": )", "[1, 2]"}) {
    const std::string error = loadText(text);
    EXPECT_NE(error.find(file), std::string::npos) << error;
    EXPECT_EQ(Settings::get("ads.fill"), nullptr);
  }
  fs::remove(file);
  EXPECT_EQ(Settings::loadFrom(file), "");  // no file: no settings, no error
  EXPECT_EQ(Settings::all(), Json::object());
}

TEST_F(SettingsTest, TheGamesFileHasEveryKeyWithItsType) {
  ASSERT_EQ(Settings::load(), "");
  EXPECT_EQ(Settings::getString("startScene"), "scene0");
  const Json* scenes = Settings::get("buildScenes");
  ASSERT_NE(scenes, nullptr);
  EXPECT_EQ(*scenes, Json::array({"scene0", "scene1"}));
  // rfind from position 0 can match only at the very start, so this tests the prefix.
  for (const char* key : {"urls.moreGames", "urls.rate", "urls.privacy"})
    EXPECT_EQ(Settings::getString(key).rfind("https://", 0), 0u) << key;
  EXPECT_EQ(Settings::getInt("ads.fill", -1), 1);
  // The default of -1 makes a missing or mistyped key fail the check.
  for (const char* key : {"ads.loadSeconds", "ads.interstitialCloseSeconds", "ads.videoSeconds", "ads.skipAfterSeconds"})
    EXPECT_GT(Settings::getFloat(key, -1), 0) << key;
}

}  // namespace
