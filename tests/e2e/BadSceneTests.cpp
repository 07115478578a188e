// The game started on a copy of the shipped assets whose first scene or one of
// its templates was damaged: as a bad edit, a bad download or a hostile file
// meets the player. Every such start ends with status 1 and one error line
// naming the file and the JSON pointer of what is wrong.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRun.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace e2e;

namespace {

// Goes up three levels from the scenes path and then into assets: /r/a/b/c gives /r/assets. Moving
// the folder behind the macro to another depth means changing the number of steps here.
const fs::path kShippedAssets = fs::path(QUIVER_E2E_SCENES).parent_path().parent_path().parent_path() / "assets";

// JSON text of arrays nested `depth` deep, or of objects each holding the
// next as its only child.
std::string deepArray(int depth) { return repeated("[", depth) + repeated("]", depth); }
// Each step adds two levels of nesting, an object and its children array, and the innermost array
// is empty: depth 1 gives {"name": "n", "children": []}. The result is a single object, so the
// rows below put brackets around it to make a list of children.
std::string deepChildren(int depth) {
  return repeated(R"({"name": "n", "children": [)", depth) + repeated("]}", depth);
}

// Where a value is put in place of the placeholder: the text spliced into the
// file after it is written, since a value nested this deep cannot be built
// and written as JSON without recursing as deep.
const std::string kSplice = "@@splice@@";

// One row of the table: how to damage the files and what the error line must then say. A row
// damages the parsed JSON through edit, the raw text through editText, or leaves either of them
// null.
struct Damage {
  // Also the source of the test's name, so two rows must still differ once their punctuation has
  // become underscores.
  const char* what;
  // Edits the scene (and the templates, by name) as JSON; `splice`, when
  // set, replaces the string kSplice in the written files.
  std::function<void(json& scene, std::function<json&(const std::string&)> templ)> edit;
  // Raw JSON text, put in without being parsed. It has no effect in a row whose edit does not
  // place kSplice.
  std::string splice;
  // Gets the scene's text alone; templates can be damaged through edit.
  std::function<void(std::string& sceneText)> editText;  // after writing: raw damage
  // Compared right after the scene file's name, so it is normally the JSON pointer. The truncated
  // row has no pointer to give and starts with the parser's message.
  std::string starts;                                    // the error line starts with this
  // Looked for anywhere in the line. Rows that damage a template use it for the template's own
  // file and pointer, because the line itself starts with the place in the scene that uses the
  // template.
  std::string holds;                                     // and holds this
};

// GoogleTest finds this by argument lookup and prints the row's name in place of the bytes of the
// struct.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.what; }

// Each test damages a full copy of the assets in its own scratch folder, so rows cannot affect one
// another or the shipped files.
class BadScene : public ::testing::TestWithParam<Damage> {
 protected:
  void SetUp() override {
    assets_ = scratch_.path() / "assets";
    fs::copy(kShippedAssets, assets_, fs::copy_options::recursive);
  }
  void TearDown() override {
    // A failed test keeps its folder, so the damaged files can be looked at afterwards.
    if (HasFailure()) scratch_.keep();
  }

  ScratchFolder scratch_;
  fs::path assets_;
};

// The parser throws on malformed text, so a shipped file that cannot be read ends the test here
// and is not taken for the damage under test.
json readFile(const fs::path& p) {
  std::ifstream in(p);
  return json::parse(in);
}

// Writes the JSON and then swaps the placeholder for the splice text. The first occurrence is the
// one replaced, so an edit can place kSplice once per file.
void writeFile(const fs::path& p, const json& j, const std::string& splice) {
  std::string text = j.dump(1);
  // The search includes the quotes and the length adds 2 for them, so a string value becomes a
  // bare one: "children": "@@splice@@" turns into "children": [...].
  if (const size_t at = text.find("\"" + kSplice + "\""); at != std::string::npos)
    text.replace(at, kSplice.size() + 2, splice);
  std::ofstream(p, std::ios::binary) << text;
}

TEST_P(BadScene, StopsTheStartWithOneMessageNamingTheFileAndThePointer) {
  const Damage& d = GetParam();
  const fs::path scenePath = assets_ / "scenes" / "scene1.json";
  json scene = readFile(scenePath);
  // The templates an edit has asked for, each read once, so that several edits to one template add
  // up. Those not asked for stay as they were copied.
  std::vector<std::pair<std::string, json>> templates;
  // The reference points into the vector and may dangle once another template is loaded, so an
  // edit should call templ again for each statement and not hold on to the result.
  auto templ = [&](const std::string& name) -> json& {
    for (auto& [n, j] : templates)
      if (n == name) return j;
    templates.emplace_back(name, readFile(assets_ / "templates" / (name + ".json")));
    return templates.back().second;
  };
  if (d.edit) d.edit(scene, templ);
  writeFile(scenePath, scene, d.splice);
  for (auto& [name, j] : templates) writeFile(assets_ / "templates" / (name + ".json"), j, d.splice);
  // Raw damage comes last, since a cut-off text could not be held as a json value or written by
  // writeFile. The text is read fully into s before the same file is opened for writing and
  // truncated.
  if (d.editText) {
    std::ifstream in(scenePath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    d.editText(s);
    std::ofstream(scenePath, std::ios::binary | std::ios::trunc) << s;
  }

  // The frame limit matters if the scene is wrongly accepted: the run then ends after 5 frames and
  // fails on its status.
  const RunResult r =
      runProgram(QUIVER_BIN,
                 {"--headless", "--assets", assets_.string(), "--data-dir", (scratch_.path() / "data").string(),
                  "--fixed-dt", "0.02", "--seed", "3", "--frames", "5", "--scene", "scene1"},
                 {}, scratch_.path());
  EXPECT_EQ(r.status, 1) << r.err.substr(0, 2000);
  // A memory or undefined-behaviour report in a sanitizer build also lands on the error stream;
  // these two checks name that cause before the line count fails on it.
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err.substr(0, 4000);
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err.substr(0, 4000);
  // Stops the test here because the lines below treat the whole output as one line and cut off its
  // last character as the newline.
  ASSERT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err.substr(0, 4000);
  const std::string line = r.err.substr(0, r.err.size() - 1);
  const std::string prefix = "[error] assets/scenes/scene1.json: ";
  // rfind with position 0 can match at the very start alone, which makes it a prefix test that
  // does not search the rest of the line.
  EXPECT_EQ(line.rfind(prefix + d.starts, 0), 0u) << line.substr(0, 2000);
  EXPECT_NE(line.find(d.holds), std::string::npos) << line.substr(0, 2000);
  // The 4 MB string row would break this if the value were quoted whole, while the longest
  // pointers in the table, some 550 characters, still fit.
  EXPECT_LT(line.size(), 1500u) << "quoted values are cut short";
  // The cast matters where char is signed: a byte of a UTF-8 character would be negative and count
  // as below 0x20.
  EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
      << "no control character reaches the terminal";
}

// These pointers, like the indexes in the edits below, follow the order of objects in the shipped
// scene. Putting an object in front of them there means renumbering both.
const std::string kSpawner = "/objects/7/components/0";  // scene1's ManagerEnamy
const std::string kFireflies = "/objects/1/children/8/components/0";  // a ParticleSystem

// The repeat counts in the deep rows lead to the 101st level, the first one refused. In the array
// row the field's own array is level 6 (root, objects, object, components, component, field), and
// 95 steps of "/0" reach 101. In the scene's children row "/objects/1/children/0" is level 5 and
// each "/children/0" adds 2: 5 + 48 * 2 = 101. A template counts from its own root, so
// "/children/0" is level 3 there, and 3 + 49 * 2 = 101.
INSTANTIATE_TEST_SUITE_P(
    Scene1AndItsTemplates, BadScene,
    ::testing::Values(
        Damage{"truncated", nullptr, "", [](std::string& s) { s.resize(s.size() / 2); },
               "malformed JSON: parse error at line", "unexpected end of input"},
        Damage{"wrong type", [](json& s, auto) { s["objects"][7]["components"][0]["timeDelay"] = "soon"; }, "", nullptr,
               kSpawner + "/timeDelay: ", "expected a number, got \"soon\""},
        Damage{"unknown component type", [](json& s, auto) { s["objects"][1]["components"][0]["type"] = "FieldLimit"; },
               "", nullptr, "/objects/1/components/0/type: ", "unknown component type \"FieldLimit\""},
        Damage{"unknown field", [](json& s, auto) { s["objects"][1]["components"][0]["lfet"] = -22; }, "", nullptr,
               "/objects/1/components/0/lfet: ", "FieldLimits has no field \"lfet\""},
        Damage{"unknown key", [](json& s, auto) { s["objects"][1]["postion"] = json::array({0, 0}); }, "", nullptr,
               "/objects/1/postion: ", "unknown key \"postion\""},
        Damage{"bad id reference", [](json& s, auto) { s["objects"][4]["components"][0]["p1"] = "#nowhere"; }, "",
               nullptr, "/objects/4/components/0/p1: ", "no object with id \"nowhere\""},
        Damage{"unknown template", [](json& s, auto) { s["objects"][6]["template"] = "NoSuchArrow"; }, "", nullptr,
               "/objects/6/template: ", "no template named \"NoSuchArrow\""},
        Damage{"an array 50,000 deep in a field",
               [](json& s, auto) { s["objects"][7]["components"][0]["tranformEnamy"] = kSplice; }, deepArray(50000),
               nullptr, kSpawner + "/tranformEnamy" + repeated("/0", 95) + ": ",
               "arrays and objects nested more than 100 deep"},
        Damage{"children 50,000 deep", [](json& s, auto) { s["objects"][1]["children"][0]["children"] = kSplice; },
               "[" + deepChildren(50000) + "]", nullptr, "/objects/1/children/0" + repeated("/children/0", 48) + ": ",
               "arrays and objects nested more than 100 deep"},
        Damage{"children 50,000 deep in a template",
               [](json&, auto templ) { templ("ArcherArrow")["children"][0]["children"] = kSplice; },
               "[" + deepChildren(50000) + "]", nullptr, "/objects/6/template: ",
               "assets/templates/ArcherArrow.json: /children/0" + repeated("/children/0", 49) +
                   ": arrays and objects nested more than 100 deep"},
        Damage{"position 1e39", [](json& s, auto) { s["objects"][1]["position"] = json::parse("[1e39, 0]"); }, "",
               nullptr, "/objects/1/position/0: ", "1e+39 is out of range (-1000000 to 1000000)"},
        Damage{"float 1e39", [](json& s, auto) { s["objects"][1]["components"][0]["left"] = json::parse("1e39"); }, "",
               nullptr, "/objects/1/components/0/left: ", "1e+39 is beyond the range of a float"},
        Damage{"particle rate 1e30", [](json& s, auto) { s["objects"][1]["children"][8]["components"][0]["rate"] = 1e30; },
               "", nullptr, kFireflies + "/rate: ", "1e+30 is out of range (0 to 10000)"},
        Damage{"unsigned 18446744073709551615",
               [](json& s, auto) { s["objects"][8]["components"][0]["sortingOrder"] = 18446744073709551615ull; }, "",
               nullptr, "/objects/8/components/0/sortingOrder: ",
               "expected a 32-bit whole number, got 18446744073709551615"},
        Damage{"count -1", [](json& s, auto) { s["objects"][7]["components"][0]["keepStuckArrows"] = -1; }, "", nullptr,
               kSpawner + "/keepStuckArrows: ", "-1 is out of range (0 to 10000)"},
        Damage{"escape in a key", [](json& s, auto) { s["objects"][1]["\x1b[31mred\nline"] = 1; }, "", nullptr,
               "/objects/1/\\x1b[31mred\\nline: ", "unknown key \"\\x1b[31mred\\nline\""},
        Damage{"a 4 MB string", [](json& s, auto) { s["objects"][7]["components"][0]["timeDelay"] = std::string(4 << 20, 'x'); },
               "", nullptr, kSpawner + "/timeDelay: ", "expected a number, got \"xxxxxxxx"},
        Damage{"a box 1e15 wide in a template",
               [](json&, auto templ) {
                 // Both numbers are out of range, and the expected pointer ends in size/0: the
                 // first one is reported.
                 templ("ArcherArrow")["children"][0]["children"][2]["components"][2]["size"] = json::parse("[1e15, 1e15]");
               },
               "", nullptr, "/objects/6/template: ",
               "assets/templates/ArcherArrow.json: /children/0/children/2/components/2/size/0: 1e+15 is out of "
               "range (0 to 1000)"},
        Damage{"an edge point 1e30 in a template",
               [](json&, auto templ) {
                 // Replaces the second point of the edge. This row checks the value and the range,
                 // not the pointer inside the template.
                 templ("ArcherArrow")["children"][0]["children"][4]["children"][0]["components"][1]["points"][1] =
                     json::parse("[1e30, 0]");
               },
               "", nullptr, "/objects/6/template: ", "1e+30 is out of range (-1000 to 1000)"},
        Damage{"a collider offset -1e20",
               [](json&, auto templ) {
                 // Just the second number is bad; the 0 before it lies within the range.
                 templ("ArcherArrow")["children"][0]["children"][3]["components"][2]["offset"] = json::parse("[0, -1e20]");
               },
               "", nullptr, "/objects/6/template: ", "-1e+20 is out of range (-1000 to 1000)"},
        Damage{"camera size 0", [](json& s, auto) { s["objects"][0]["components"][0]["size"] = 0; }, "", nullptr,
               "/objects/0/components/0/size: ", "0 is out of range (0.01 to 100000)"},
        Damage{"camera size -5", [](json& s, auto) { s["objects"][0]["components"][0]["size"] = -5; }, "", nullptr,
               "/objects/0/components/0/size: ", "-5 is out of range (0.01 to 100000)"},
        Damage{"a pivot 3e38",
               [](json& s, auto) {
                 // 3e38 still fits in a float, whose limit is about 3.4e38, so it is the field's
                 // own range that has to refuse it. The 0.5 is valid, hence the pointer ending in
                 // pivot/1.
                 s["objects"][9]["children"][12]["children"][2]["components"][0]["pivot"] = json::parse("[0.5, 3e38]");
               },
               "", nullptr, "/objects/9/children/12/children/2/components/0/pivot/1: ",
               "3e+38 is out of range (-100 to 100)"},
        Damage{"a template placing itself",
               [](json&, auto templ) { templ("ArcherArrow")["children"].push_back({{"template", "ArcherArrow"}}); }, "",
               nullptr, "/objects/6/template: ", "would contain a copy of itself (ArcherArrow > ArcherArrow)"},
        Damage{"a template placing itself through another",
               [](json&, auto templ) {
                 // Closes a ring of two: ArcherArrow gets a child placing HitSpark, and HitSpark a
                 // child placing ArcherArrow. Neither file names itself, so a check of one file
                 // alone would not find it.
                 templ("ArcherArrow")["children"].push_back({{"template", "HitSpark"}});
                 // json::array makes the outer braces a list for certain; nested braces alone can
                 // also be read as an object.
                 templ("HitSpark")["children"] = json::array({{{"template", "ArcherArrow"}}});
               },
               "", nullptr, "/objects/6/template: ", "would contain a copy of itself"}),
    [](const ::testing::TestParamInfo<Damage>& info) {
      std::string name;
      // GoogleTest accepts letters, digits and underscores in these names, so "count -1" becomes
      // count__1. The cast is needed because isalnum is undefined for negative values.
      for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

}  // namespace

namespace {

// The window's icon as a bad copy or a curious user leaves it: the window
// opens without one after one warning, and the run ends in order.
struct BadIcon {
  const char* what;
  // Called once the shipped icon is gone, with its path free to take. An ASSERT in it leaves the
  // lambda alone: the failure is recorded and the test goes on to the run.
  std::function<void(const fs::path& icon)> make;
  // Must follow the icon's path and one space directly, since the test checks how the output
  // begins.
  std::string holds;
};

void PrintTo(const BadIcon& b, std::ostream* os) { *os << b.what; }

class IconFile : public ::testing::TestWithParam<BadIcon> {
 protected:
  void TearDown() override {
    if (HasFailure()) scratch_.keep();
  }
  ScratchFolder scratch_;
};

// Unlike a damaged scene, a bad icon must not stop the program: status 0 is expected, with the
// warning as the single line on the error stream.
TEST_P(IconFile, IsRefusedWithOneWarningAndTheWindowOpensWithoutIt) {
  const fs::path assets = scratch_.path() / "assets";
  fs::copy(kShippedAssets, assets, fs::copy_options::recursive);
  const fs::path icon = assets / "icons" / "quiver.png";
  // Needed before make, as mkfifo fails on a path that exists and create_directories would not
  // turn a file into a folder.
  fs::remove(icon);
  GetParam().make(icon);
  // A window on SDL's dummy video driver: the icon is set as on a desktop.
  const RunResult r = runProgram(QUIVER_BIN,
                                 {"--assets", assets.string(), "--data-dir", (scratch_.path() / "data").string(),
                                  "--frames", "3", "--fixed-dt", "0.02", "--seed", "1", "--scene", "scene1"},
                                 {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, scratch_.path(), nullptr,
                                 std::chrono::seconds(60));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err.substr(0, 4000);
  ASSERT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err.substr(0, 4000);
  EXPECT_EQ(r.err.rfind("[warning] window: the icon " + icon.string() + " " + GetParam().holds, 0), 0u) << r.err;
}

// The first row is a valid PNG refused for its size alone, 4096 against a limit of 1024 a side.
// The last is a regular file with a .png name whose content starts like a GIF, so the name cannot
// be what decides.
INSTANTIATE_TEST_SUITE_P(
    Icons, IconFile,
    ::testing::Values(
        BadIcon{"4096 pixels a side",
                [](const fs::path& p) {
                  // Compressed it is small; decoded it would be 64 MiB, and a display may refuse it.
                  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> big(
                      SDL_CreateRGBSurfaceWithFormat(0, 4096, 4096, 32, SDL_PIXELFORMAT_RGBA32), SDL_FreeSurface);
                  ASSERT_TRUE(big);
                  // IMG_SavePNG returns 0 on success. The surface is freed by the unique_ptr, also
                  // when an ASSERT leaves early.
                  ASSERT_EQ(IMG_SavePNG(big.get(), p.c_str()), 0);
                },
                "is 4096x4096, larger than 1024x1024"},
        BadIcon{"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                "is not a regular file (a pipe)"},
        BadIcon{"a folder", [](const fs::path& p) { fs::create_directories(p); }, "is not a regular file (a folder)"},
        BadIcon{"not a PNG", [](const fs::path& p) { std::ofstream(p) << "GIF89a"; }, "is not a PNG"}),
    [](const ::testing::TestParamInfo<BadIcon>& info) {
      std::string name;
      for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

}  // namespace

namespace {

// A data file of the game that is not a file: a pipe (which would hold the
// start for ever) or a folder. Each is refused with one message naming it,
// and the start ends with status 1.
struct NotAFile {
  // Also the name expected in the message, directly before ": is not a regular file".
  const char* file;    // under the assets folder
  bool pipe;           // else a folder
  int status;          // 1: the start stops; 0: the game goes on without it
  std::string starts;  // the first message line starts with this
  // Counts every line on the error stream, so a row that leaves it out allows no second message.
  int lines = 1;       // how many lines the messages take
};

void PrintTo(const NotAFile& n, std::ostream* os) { *os << n.file << (n.pipe ? " a pipe" : " a folder"); }

class DataFileKind : public ::testing::TestWithParam<NotAFile> {
 protected:
  void TearDown() override {
    if (HasFailure()) scratch_.keep();
  }
  ScratchFolder scratch_;
};

// Opening a pipe for reading normally blocks until someone opens it for writing, and nobody does
// here. The run is therefore given 60 seconds, so that a program that waits fails the test.
TEST_P(DataFileKind, IsRefusedAsNotARegularFileWithoutWaiting) {
  const NotAFile& n = GetParam();
  const fs::path assets = scratch_.path() / "assets";
  fs::copy(kShippedAssets, assets, fs::copy_options::recursive);
  const fs::path file = assets / n.file;
  // Removing a path that does not exist is no error, so a row may also name a file the shipped
  // assets do not have.
  fs::remove(file);
  // The folder takes the file's name and holds a subfolder, so it is not empty:
  // settings.json/inside, for example.
  if (n.pipe) ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  else fs::create_directories(file / "inside");
  const RunResult r = runProgram(QUIVER_BIN,
                                 {"--headless", "--assets", assets.string(), "--data-dir",
                                  (scratch_.path() / "data").string(), "--fixed-dt", "0.02", "--frames", "5",
                                  "--scene", "scene1"},
                                 {}, scratch_.path(), nullptr, std::chrono::seconds(60));
  EXPECT_EQ(r.status, n.status) << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err.substr(0, 4000);
  ASSERT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), n.lines) << r.err.substr(0, 4000);
  EXPECT_EQ(r.err.rfind(n.starts, 0), 0u) << r.err;
  // Searched for in the whole output, because the message need not open with the file: for
  // templates/Arrow.json the line starts with the scene that uses it.
  EXPECT_NE(r.err.find(std::string(n.file) + ": is not a regular file (" + (n.pipe ? "a pipe" : "a folder") + ")"),
            std::string::npos)
      << r.err;
}

// Rows with status 1 are files the scene cannot start without; those with status 0 must give their
// warning and still run to the end.
INSTANTIATE_TEST_SUITE_P(
    Files, DataFileKind,
    ::testing::Values(
        // The settings: the loader's line and the program's own.
        NotAFile{"settings.json", true, 1, "[error] settings: ", 2},
        NotAFile{"settings.json", false, 1, "[error] settings: ", 2},
        NotAFile{"scenes/scene1.json", true, 1, "[error] assets/scenes/scene1.json: "},
        NotAFile{"scenes/scene1.json", false, 1, "[error] assets/scenes/scene1.json: "},
        NotAFile{"templates/Arrow.json", true, 1, "[error] assets/scenes/scene1.json: "},
        NotAFile{"templates/Arrow.json", false, 1, "[error] assets/scenes/scene1.json: "},
        // The file's clips are missed: the warning, then the scene's error naming the first.
        NotAFile{"sounds/game.json", true, 1, "[warning] assets: sounds/game.json: ", 2},
        // An extra file among the sprites: only its own definitions are missed.
        NotAFile{"sprites/extra.json", true, 0, "[warning] assets: sprites/extra.json: "},
        NotAFile{"sprites/extra.json", false, 0, "[warning] assets: sprites/extra.json: "}),
    [](const ::testing::TestParamInfo<NotAFile>& info) {
      // The kind is part of the name because one file can stand in two rows: settings_json_pipe
      // and settings_json_folder.
      std::string name = std::string(info.param.file) + (info.param.pipe ? " pipe" : " folder");
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

}  // namespace
