// The program draws for real without a display: the gallery scene captured
// at frame 29 shows its colours where the scene puts them.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ProgramRun.h"

using nlohmann::json;
using namespace e2e;

namespace {

// The size expected of the gallery capture, in pixels; the world-to-screen arithmetic below
// depends on it.
constexpr int kW = 1920, kH = 1080;

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// Sum of the three channel differences, from 0 to 765. A tolerance of 24 therefore allows 8 in
// every channel, or 24 in a single one.
int distance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Channels run from 0 to 1 in the dump and are rounded to 0 to 255, so 0.5 becomes 128. Any alpha
// is ignored.
Rgb fromJsonColor(const json& c) {
  auto channel = [&](int i) { return static_cast<int>(std::lround(c[i].get<double>() * 255)); };
  return {channel(0), channel(1), channel(2)};
}

// Takes 0xRRGGBB: 0x6aa84f gives 106, 168, 79.
Rgb hex(unsigned v) { return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)}; }

class Screenshot {
 public:
  explicit Screenshot(const std::string& path) : image_(IMG_Load(path.c_str()), SDL_FreeSurface) {
    // RGBA32 means the bytes r, g, b, a in memory on any machine, which pixel() and its callers
    // count on. The conversion makes a new surface before reset frees the loaded one; if either
    // step fails the pointer is null and the object tests false.
    if (image_) image_.reset(SDL_ConvertSurfaceFormat(image_.get(), SDL_PIXELFORMAT_RGBA32, 0));
  }
  explicit operator bool() const { return image_ != nullptr; }
  int width() const { return image_->w; }
  int height() const { return image_->h; }
  // y from the bottom, as the game's pixels are.
  Rgb at(int x, int y) const {
    const auto* p = pixel(x, y);
    return {p[0], p[1], p[2]};
  }
  int alpha(int x, int y) const { return pixel(x, y)[3]; }
  // The upper bounds are exclusive, and the box is clipped to the picture, so a box wholly outside
  // it finds nothing.
  bool anyNear(int x0, int y0, int x1, int y1, Rgb c, int tolerance) const {
    for (int y = std::max(y0, 0); y < std::min(y1, height()); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, width()); ++x)
        if (distance(at(x, y), c) <= tolerance) return true;
    return false;
  }
  // Colours in 32 steps a channel, counted once each.
  size_t distinctColours() const {
    std::set<int> seen;
    for (int y = 0; y < height(); y += 2)
      for (int x = 0; x < width(); x += 2) {
        const Rgb c = at(x, y);
        // Packs three 5-bit values into one key: 255, 201, 60 becomes 31, 25, 7 and then 32551.
        // Small shading differences mostly fall together, and only every second pixel each way is
        // read.
        seen.insert((c.r / 8) << 10 | (c.g / 8) << 5 | (c.b / 8));
      }
    return seen.size();
  }

 private:
  const uint8_t* pixel(int x, int y) const {
    // SDL stores the top row first, so y = 0 picks row h - 1. Rows are pitch bytes apart, which
    // may be more than w * 4. Nothing is clipped here: x and y must lie inside the picture.
    return static_cast<const uint8_t*>(image_->pixels) + (image_->h - 1 - y) * image_->pitch + x * 4;
  }
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> image_;
};

// The result refers into `dump`, which must outlive it. The static null gives the failure path
// something valid to refer to.
const json& component(const json& dump, const std::string& path, const std::string& type) {
  static const json none;
  for (const auto& o : dump["objects"])
    if (o["path"] == path)
      for (const auto& c : o["components"])
        if (c["type"] == type) return c;
  ADD_FAILURE() << "no " << type << " on " << path;
  return none;
}

TEST(Screenshot, TheGalleryCapturedOffscreenShowsEveryKindInItsPlace) {
  ScratchFolder scratch;
  const std::string shot = (scratch.path() / "shots" / "0029 shot.png").string();
  const std::string dumpFile = (scratch.path() / "dump.json").string();
  // Picture and dump are taken in the same frame, so the positions read from the dump belong to
  // the pixels checked. The space in the file name needs no quoting, as no shell is involved.
  const RunResult r = runProgram(QUIVER_BIN,
                                 {"--offscreen", "--scene", "gallery", "--frames", "30", "--capture", "29:" + shot,
                                  "--dump-state", "29:" + dumpFile, "--data-dir", (scratch.path() / "data").string(),
                                  "--fixed-dt", "0.0166667", "--seed", "1"},
                                 {}, scratch.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const json dump = readJson(dumpFile);
  EXPECT_EQ(dump["platform"]["captures"][0]["frame"], 29);
  Screenshot image(shot);
  // Stops here if the picture did not load, since the calls below would read through a null
  // surface.
  ASSERT_TRUE(image) << IMG_GetError();
  ASSERT_EQ(image.width(), kW);
  ASSERT_EQ(image.height(), kH);
  EXPECT_EQ(image.alpha(kW / 2, kH / 2), 255);

  // Where the main camera puts a world point on the screen.
  const json& camera = component(dump, "Main Camera", "Camera");
  // The camera's size is half the visible height in world units: a size of 5 would give 1080 / 10
  // = 108 pixels a unit.
  const float ppu = kH / (2 * camera["size"].get<float>());
  // Puts the world origin at the middle of the screen, so it holds only while the camera looks at
  // the origin. The y counts from the bottom, as Screenshot::at expects.
  auto toScreen = [&](const json& p) {
    return std::pair<int, int>{static_cast<int>(kW / 2 + p[0].get<float>() * ppu),
                               static_cast<int>(kH / 2 + p[1].get<float>() * ppu)};
  };

  // The camera's background fills the sky; the ground is the field's green.
  EXPECT_LE(distance(image.at(kW / 2, kH - 20), fromJsonColor(camera["background"])), 12);
  // With y from the bottom, this is 40 pixels above the lower edge, while the sky was read 20
  // below the upper one.
  EXPECT_LE(distance(image.at(200, 40), hex(0x6aa84f)), 24);
  // Both targets' gold centres, the turned one too.
  auto [fx, fy] = toScreen(json::array({-3.2 + 0.12, -0.3}));
  // Searches 6 by 6 pixels around the point, which absorbs the truncation in toScreen and soft
  // edges.
  EXPECT_TRUE(image.anyNear(fx - 3, fy - 3, fx + 3, fy + 3, hex(0xffc93c), 24)) << "facing target";
  auto [tx, ty] = toScreen(json::array({3.4, -0.3 - 0.575}));
  // Probed 0.575 units lower than the first target's point, at y = -0.875, where blue is expected.
  EXPECT_TRUE(image.anyNear(tx - 3, ty - 3, tx + 3, ty + 3, hex(0x3d8bd9), 24)) << "turned target's blue ring";
  // The line strip, along its points.
  const json& line = component(dump, "Flight Path", "LineRenderer");
  const Rgb lineColour = fromJsonColor(line["color"]);
  int onLine = 0;
  // Takes every third point and leaves out both ends. With 20 points it reads 2, 5, 8, 11, 14 and
  // 17; the check below then asks for 20 / 3 - 2 = 4 of those six.
  for (size_t i = 2; i + 2 < line["positions"].size(); i += 3) {
    auto [x, y] = toScreen(line["positions"][i]);
    onLine += image.anyNear(x - 3, y - 3, x + 4, y + 4, lineColour, 30);
  }
  EXPECT_GE(onLine, static_cast<int>(line["positions"].size() / 3) - 2) << "line strip";
  // The UI, at the rects its layout gave: each element's own colour inside it.
  for (const char* path : {"Canvas/Control Panel/Power Slider/Fill", "Canvas/Control Panel/Shoot Button"}) {
    SCOPED_TRACE(path);
    const json& rect = component(dump, path, "RectTransform")["screenRect"];
    const Rgb colour = fromJsonColor(component(dump, path, "Image")["color"]);
    // The rect is x, y, width, height, so this point is 20 pixels in from the left edge at half
    // height.
    const int x = static_cast<int>(rect[0].get<float>() + 20), y = static_cast<int>(rect[1].get<float>() + rect[3].get<float>() / 2);
    EXPECT_LE(distance(image.at(x, y), colour), 16);
  }
  const json& button = component(dump, "Canvas/Control Panel/Shoot Button", "RectTransform")["screenRect"];
  // The dump gives the label's box but not where its strokes fall, so one near-white pixel
  // anywhere in the button is enough.
  EXPECT_TRUE(image.anyNear(button[0].get<int>(), button[1].get<int>(), button[0].get<int>() + button[2].get<int>(),
                            button[1].get<int>() + button[3].get<int>(), hex(0xffffff), 10))
      << "the button's label";
  const json& title = component(dump, "Canvas/Title Panel/Title", "RectTransform")["screenRect"];
  EXPECT_TRUE(image.anyNear(title[0].get<int>(), title[1].get<int>(), title[0].get<int>() + title[2].get<int>(),
                            title[1].get<int>() + title[3].get<int>(), hex(0x263238), 40))
      << "the title's text";
  // A finished picture, not a flat debug view.
  EXPECT_GE(image.distinctColours(), 40u);
}

// The recorder from the settings panel's control and its key: the pictures go
// to the data folder, and a second run of the program writes beside the first's.
TEST(Recorder, TheSettingsControlRecordsAndASecondRunKeepsTheFirstsPictures) {
  ScratchFolder scratch;
  const std::filesystem::path data = scratch.path() / "data";
  const std::filesystem::path shots = data / "ScreenshotFolder";
  // Both runs share the data folder, which is what lets the second find the first's pictures. The
  // script file is rewritten for each.
  auto play = [&](const std::string& script) {
    std::ofstream(scratch.path() / "input.txt") << script;
    const RunResult r = runProgram(QUIVER_BIN,
                                   {"--offscreen", "--screen", "640x360", "--scene", "scene1", "--frames", "30",
                                    "--fixed-dt", "0.016666667", "--data-dir", data.string(), "--input",
                                    (scratch.path() / "input.txt").string()},
                                   {}, scratch.path());
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  };
  // Does not descend into subfolders, so pictures directly in the folder are counted apart from
  // those in a run's own folder.
  auto picturesIn = [](const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (e.is_regular_file() && e.path().filename().string().ends_with(" shot.png")) out.push_back(e.path());
    return out;
  };
  play("5 click HUD/Menu/MenuButtons/Settings\n8 click HUD/SettingPanel/Card/Record\n");
  const std::vector<std::filesystem::path> firsts = picturesIn(shots);
  // Has to stop the test on failure, because firsts[0] is used below.
  ASSERT_EQ(firsts.size(), 1u) << "the control writes a picture at once";
  EXPECT_TRUE(Screenshot(firsts[0].string()));
  // Writing the file again in the second run would change this time, even with identical contents.
  const auto firstTime = std::filesystem::last_write_time(firsts[0]);

  const RunResult second = play("8 key F9\n");
  EXPECT_EQ(std::filesystem::last_write_time(firsts[0]), firstTime) << "the first run's picture is kept";
  EXPECT_EQ(picturesIn(shots).size(), 1u);
  int folders = 0;
  size_t pictures = 0;
  for (const auto& e : std::filesystem::directory_iterator(shots)) {
    if (!e.is_directory()) continue;
    ++folders;
    pictures += picturesIn(e.path()).size();
  }
  EXPECT_EQ(folders, 1) << "one folder for the second run";
  EXPECT_EQ(pictures, 1u) << "the key's picture is in it";
  EXPECT_NE(second.err.find("holds pictures of an earlier run"), std::string::npos) << second.err;
}

}  // namespace

namespace {

// An offscreen run draws only the frames it captures; what it captures is the
// same as a run that draws every frame: pixel for pixel when every frame is
// drawn whole, and within the rounding of one blend with kept pictures (the
// two runs keep their pictures at different frames).
TEST(Screenshot, CapturedFramesAreTheSameWhetherOrNotEveryFrameIsDrawn) {
  struct Case {
    const char* keepPictures;
    int tolerance;  // per channel
  } const cases[] = {{"false", 0}, {"true", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("render.keepPictures=") + c.keepPictures);
    ScratchFolder scratch;
    auto run = [&](const std::string& name, bool everyFrame) {
      std::vector<std::string> args = {"--offscreen", "--scene", "scene1", "--frames", "150", "--screen", "480x270",
                                       "--autoplay", "--fixed-dt", "0.0166667", "--seed", "7",
                                       "--set", std::string("render.keepPictures=") + c.keepPictures,
                                       "--data-dir", (scratch.path() / name / "data").string()};
      for (int frame : {3, 90, 149})
        args.push_back("--capture"), args.push_back(std::to_string(frame) + ":" + (scratch.path() / name / (std::to_string(frame) + ".png")).string());
      if (everyFrame) args.push_back("--draw-every-frame");
      const RunResult r = runProgram(QUIVER_BIN, args, {}, scratch.path());
      EXPECT_EQ(r.status, 0) << r.err;
    };
    run("every", true);
    run("captured", false);
    for (int frame : {3, 90, 149}) {
      const std::string file = std::to_string(frame) + ".png";
      if (c.tolerance == 0) {
        const std::string every = readText(scratch.path() / "every" / file);
        ASSERT_FALSE(every.empty()) << file;
        EXPECT_TRUE(every == readText(scratch.path() / "captured" / file)) << "frame " << frame << " differs";
        continue;
      }
      const Screenshot every((scratch.path() / "every" / file).string());
      const Screenshot captured((scratch.path() / "captured" / file).string());
      ASSERT_TRUE(every && captured) << file;
      ASSERT_EQ(every.width(), captured.width());
      ASSERT_EQ(every.height(), captured.height());
      int worst = 0;
      for (int y = 0; y < every.height(); ++y)
        for (int x = 0; x < every.width(); ++x) {
          const Rgb a = every.at(x, y), b = captured.at(x, y);
          worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
      EXPECT_LE(worst, c.tolerance) << "frame " << frame;
    }
    // The frames are not all alike (the run moves), so equal files mean something.
    EXPECT_NE(readText(scratch.path() / "every" / "3.png"), readText(scratch.path() / "every" / "149.png"));
  }
}

}  // namespace

namespace {

// Scales multiplied through nested objects put a drawing millions of pixels
// past the screen: a translucent band in the world and a label stretched over
// a canvas. The renderer is asked only for what can be seen, so the run keeps
// within a modest memory bound (set on the child: an address-space limit, or
// under the address sanitizer, which reserves terabytes, a bound on any single
// allocation), and the screen shows the pixels the drawing covers.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

json nestedIn(int levels, double scale, json inner) {
  for (int i = 0; i < levels; ++i)
    inner = json{{"name", "Scaled" + std::to_string(i)}, {"scale", {scale, scale, 1}}, {"children", json::array({inner})}};
  return inner;
}

TEST(Screenshot, DrawingsScaledFarPastTheScreenDrawWhatTheyCoverWithinAMemoryBound) {
  ScratchFolder scratch;
  const std::filesystem::path shipped =
      std::filesystem::path(QUIVER_E2E_SCENES).parent_path().parent_path().parent_path() / "assets";
  const std::filesystem::path assets = scratch.path() / "assets";
  std::filesystem::create_directories(assets / "scenes");
  for (const auto& e : std::filesystem::directory_iterator(shipped))
    if (e.path().filename() != "scenes") std::filesystem::create_directory_symlink(e.path(), assets / e.path().filename());

  const json camera = {{"name", "Main Camera"},
                       {"position", {0, 5, -10}},
                       {"components", {{{"type", "Camera"}, {"isMain", true}, {"size", 5}, {"background", "#000000"}}}}};
  // A band 10 units wide along y = 0, reaching 10^levels units either way:
  // the lower half of the screen, half red over black.
  auto band = [](int levels) {
    return nestedIn(levels, 10,
                    {{"name", "Band"},
                     {"components",
                      {{{"type", "LineRenderer"}, {"useWorldSpace", false}, {"positions", {{-1, 0, 0}, {1, 0, 0}}},
                        {"width", 10 / std::pow(10.0, levels)}, {"color", {1, 0, 0, 0.5}}}}}});
  };
  // A full block from the screen's middle to the right, stretched `scale`
  // times: its texels are that many pixels wide.
  auto label = [](double scale) {
    const json text = {{"name", "Label"},
                       {"components",
                        {{{"type", "Text"}, {"text", "\u2588"}, {"fontSize", 100}, {"color", {0, 0, 1, 1}},
                          {"alignment", "MiddleLeft"}}}}};
    const json holder = {{"name", "Holder"},
                         {"scale", {scale, scale, 1}},
                         {"components", {{{"type", "RectTransform"}, {"pivot", {0, 0.5}}, {"sizeDelta", {100, 100}}}}},
                         {"children", {text}}};
    return json{{"name", "Canvas"}, {"components", {{{"type", "Canvas"}}}}, {"children", {holder}}};
  };
  const Rgb black{0, 0, 0}, halfRed{128, 0, 0}, blue{0, 0, 255};
  struct Case {
    std::string name;
    json object;
    Rgb upperLeft, lowerLeft, upperRight, lowerRight;
  };
  const std::vector<Case> cases = {
      {"band 10^5 units", band(5), black, halfRed, black, halfRed},
      {"band 10^7 units", band(7), black, halfRed, black, halfRed},
      {"label of 300-pixel texels", label(300), black, black, blue, blue},
      {"label of 10000-pixel texels", label(1e4), black, black, blue, blue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(assets / "scenes" / "far.json") << json{{"objects", {camera, c.object}}}.dump();
    const std::string shot = (scratch.path() / "far.png").string();
    std::filesystem::remove(shot);
    std::vector<std::string> args = {"--offscreen", "--assets", assets.string(), "--scene", "far", "--frames", "1",
                                     "--capture", "0:" + shot, "--data-dir", (scratch.path() / "data").string()};
    std::string program = QUIVER_BIN;
    std::vector<std::string> env;
    if (kSanitized) {
      const char* given = std::getenv("ASAN_OPTIONS");
      env.push_back(std::string("ASAN_OPTIONS=") + (given ? std::string(given) + ":" : "") +
                    "max_allocation_size_mb=256:allocator_may_return_null=1");
    } else {
      args.insert(args.begin(), {"-c", "ulimit -v 800000 && exec \"$0\" \"$@\"", program});
      program = "/bin/sh";
    }
    const RunResult r = runProgram(program, args, env, scratch.path());
    ASSERT_EQ(r.status, 0) << r.err;
    Screenshot image(shot);
    ASSERT_TRUE(image) << IMG_GetError();
    EXPECT_LE(distance(image.at(300, 800), c.upperLeft), 3);
    EXPECT_LE(distance(image.at(300, 200), c.lowerLeft), 3);
    EXPECT_LE(distance(image.at(1700, 800), c.upperRight), 3);
    EXPECT_LE(distance(image.at(1700, 200), c.lowerRight), 3);
    if (c.name.starts_with("band")) {
      // The band's soft edge, the row above its top: a quarter red.
      const Rgb edge = image.at(960, 540);
      EXPECT_NEAR(edge.r, 64, 12);
      EXPECT_EQ(edge.g + edge.b, 0);
    }
  }
}

}  // namespace
