#include "app/App.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AssetLookup.h"
#include "app/Display.h"
#include "app/Modules.h"
#include "app/StateDump.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Fields.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Settings.h"
#include "engine/store/FileAccess.h"
#include "engine/store/PersistentStore.h"
#include "game/autoplay/AutoPlayer.h"

namespace app {

namespace {

constexpr float kMaxFrameSeconds = 0.1f;  // a stall does not become one huge step
constexpr float kFirstFrameSeconds = 1.f / 60.f;
constexpr int kDefaultScreenWidth = 1920, kDefaultScreenHeight = 1080;
constexpr int kDefaultWindowWidth = 1280, kDefaultWindowHeight = 720;
constexpr int kAbortStatus = 3;

void say(const std::string& text) { std::fprintf(stderr, "quiver: %s\n", text.c_str()); }

// The first scene: --scene, else the setting startScene, else build index 0.
std::string firstScene(const Options& o, const engine::Engine& engine) {
  if (!o.scene.empty()) return o.scene;
  std::string s = engine::Settings::getString("startScene");
  if (!s.empty()) return s;
  return engine.buildScenes().empty() ? std::string() : engine.buildScenes().front();
}

std::vector<std::string> buildScenesSetting() {
  std::vector<std::string> out;
  const nlohmann::json* list = engine::Settings::get("buildScenes");
  if (!list) return out;
  if (!list->is_array()) {
    engine::Log::warning("settings: \"buildScenes\" is not a list of scene names");
    return out;
  }
  for (const auto& name : *list) {
    if (name.is_string()) out.push_back(name.get<std::string>());
    else engine::Log::warning("settings: \"buildScenes\" holds " + engine::detail::summary(name) + ", not a scene name");
  }
  return out;
}

// --data-dir, else the setting dataDir, else the user's data folder.
std::string dataFolder(const Options& o) {
  if (!o.dataDir.empty()) return o.dataDir;
  std::string s = engine::Settings::getString("dataDir");
  return s.empty() ? engine::PersistentStore::defaultFolder() : s;
}

// F11 and Alt+Enter switch between the window and fullscreen.
bool isFullscreenKey(const SDL_Event& ev) {
  if (ev.type != SDL_KEYDOWN || ev.key.repeat) return false;
  const SDL_Keycode k = ev.key.keysym.sym;
  return k == SDLK_F11 || ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (ev.key.keysym.mod & KMOD_ALT));
}

class FrameClock {
 public:
  explicit FrameClock(std::optional<float> fixed) : fixed_(fixed) {}
  float next() {
    if (fixed_) return *fixed_;
    const uint64_t now = SDL_GetPerformanceCounter();
    float dt = kFirstFrameSeconds;
    if (last_) dt = static_cast<float>(static_cast<double>(now - last_) / static_cast<double>(SDL_GetPerformanceFrequency()));
    last_ = now;
    return dt < 0 ? 0 : dt > kMaxFrameSeconds ? kMaxFrameSeconds : dt;
  }

 private:
  std::optional<float> fixed_;
  uint64_t last_ = 0;
};

}  // namespace

int run(const Options& o) {
  using namespace engine;
  // First: a SIGINT or SIGTERM while the files are read or the display opens
  // asks for the same orderly end as one during play.
  Platform::installTerminationHandlers();
  Log::setEcho(true);
  Log::setEchoLevel(o.verbose ? LogLevel::Info : LogLevel::Warning);

  if (!o.assetsDir.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(o.assetsDir, ec)) {
      say("--assets: " + o.assetsDir + " is not a folder");
      return 2;
    }
    Assets::setRoot(o.assetsDir);
  } else {
    const AssetPlaces places = findAssets(executablePath(), {QUIVER_INSTALL_DATA, QUIVER_INSTALL_FULL_DATA},
                                          QUIVER_BUILD_DIR, QUIVER_SOURCE_ASSETS);
    if (places.found.empty()) {
      std::string where;
      for (const std::string& p : places.looked) where += "\n  " + p;
      say("no game data found (a folder with scenes/ in it); looked in:" + where + "\ngive the folder with --assets DIR");
      return 1;
    }
    Assets::setRoot(places.found);
  }
  if (std::string error = Settings::load(); !error.empty()) {
    say("cannot read the settings: " + error);
    return 1;
  }
  for (const std::string& assignment : o.sets)
    if (std::string error = Settings::applyOverride(assignment); !error.empty()) {
      say("--set " + assignment + ": " + error);
      return 2;
    }
  registerAllTypes();

  std::optional<InputScript> script;
  if (!o.inputFile.empty()) {
    std::string error;
    script = InputScript::load(o.inputFile, error);
    if (!script) {
      say("--input: " + error);
      return 2;
    }
  }
  // Files the run will write: what stands at each path must be a file to
  // replace, a pipe or a terminal to write through, or nothing yet.
  std::vector<std::pair<std::string, std::string>> outputs;
  for (const FrameFile& d : o.dumps) outputs.emplace_back("--dump-state", d.path);
  for (const FrameFile& c : o.captures) outputs.emplace_back("--capture", c.path);
  if (!o.recordFile.empty()) outputs.emplace_back("--record", o.recordFile);
  for (const auto& [flag, path] : outputs)
    if (const OutputPlan plan = planOutput(path); plan.kind == OutputKind::Refused) {
      say(flag + ": " + plan.error);
      return 2;
    }
  std::unique_ptr<InputRecorder> recorder;
  if (!o.recordFile.empty()) {
    recorder = std::make_unique<InputRecorder>();
    std::string error;
    if (!recorder->open(o.recordFile, error)) {
      say("--record: " + error);
      return 2;
    }
  }

  const bool window = o.backend == BackendKind::Window;
  Display display;
  if (std::string error = display.open(o.backend, o.screenWidth.value_or(window ? kDefaultWindowWidth : kDefaultScreenWidth),
                                       o.screenHeight.value_or(window ? kDefaultWindowHeight : kDefaultScreenHeight));
      !error.empty()) {
    say(error);
    return 2;
  }

  int status = 0;
  {
    Engine engine;
    const uint32_t seed = o.seed ? *o.seed : static_cast<uint32_t>(SDL_GetPerformanceCounter());
    engine.random().seed(seed);
    // The player that plays by itself answers through the same pointer path as
    // the window, so its events are recorded and replayed like anyone's.
    std::optional<game::AutoPlayer> autoplayer;
    if (o.autoplay) autoplayer.emplace(*o.autoplay, seed);
    InputSystem& input = engine.addSystem(std::make_unique<InputSystem>());
    // The game's view keeps the setting's aspect inside whatever screen there
    // is; the rest are bars. Its size is the screen size the game sees.
    const float aspect = Settings::getFloat("view.aspect", 0);
    auto fitScreen = [&] {
      int pw = 0, ph = 0;
      display.pixelSize(pw, ph);
      display.setView(applyView(engine, input, pw, ph, aspect), ph);
    };
    fitScreen();
    if (display.window()) display.setIcon(Assets::root() + "/icons/quiver.png");
    if (script) input.setScript(std::move(*script));
    if (recorder) input.setRecorder(std::move(recorder));
    Backend modules;
    modules.kind = o.backend;
    modules.renderer = display.renderer();
    modules.drawEveryFrame = o.backend != BackendKind::Offscreen || o.drawEveryFrame;
    Platform& platform = engine.addSystem(std::make_unique<Platform>());
    addModuleSystems(engine, modules);
    platform.setOpensUrls(window);
    const std::string data = dataFolder(o);  // asked once: a bad setting is warned about once
    PersistentStore& store = engine.addSystem(std::make_unique<PersistentStore>(data));
    platform.setDataFolder(data);

    installSceneLoading(engine);
    engine.setBuildScenes(buildScenesSetting());
    const std::string scene = firstScene(o, engine);
    if (scene.empty()) {
      say("no scene to start: give --scene NAME or the setting startScene");
      return 1;
    }
    if (!engine.loadSceneNow(scene).empty()) return 1;  // the loader's message is logged

    FrameClock clock(o.fixedDt);
    bool windowClosed = false;
    uint64_t lastFrame = 0;
    bool ranAny = false;
    double nextFrameAt = 0;  // a paced window's next frame, in seconds of the performance counter
    auto writeDump = [&](const std::string& path) {
      if (std::string error = writeJsonFile(path, stateDump(engine)); !error.empty()) {
        say("--dump-state: " + error);
        status = 1;
      }
    };

    for (;;) {
      const uint64_t frame = engine.time().frameCount;
      if (o.frames && frame >= *o.frames) break;
      if (display.window()) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
          if (ev.type == SDL_QUIT) windowClosed = true;
          else if (isFullscreenKey(ev)) display.toggleFullscreen();
          else input.handleSdlEvent(ev);
        }
        // Asked every frame: the window manager may resize or refuse at will.
        int ww = 0, wh = 0, pw = 0, ph = 0;
        display.windowSize(ww, wh);
        display.pixelSize(pw, ph);
        input.setWindowGeometry(ww, wh, pw, ph);
        fitScreen();
      }
      // Asked for between frames, a capture belongs to the coming frame.
      for (const FrameFile& c : o.captures)
        if (c.frame == frame) platform.requestCapture(c.path);

      if (autoplayer) {
        // It aims in the game's view; the input takes the screen's pixels.
        for (InputEvent e : autoplayer->plan(engine)) {
          if (e.isPointer()) e.position += input.viewOrigin();
          input.push(e);
        }
      }

      engine.runFrame(clock.next());
      if (autoplayer)
        for (const game::AutoPlayer::Match& m : autoplayer->takeEnded()) {
          // Each line as it comes, on a pipe too (where stdout is block-buffered).
          std::printf("%s\n", game::AutoPlayer::describe(m).c_str());
          std::fflush(stdout);
        }
      lastFrame = frame;
      ranAny = true;
      if (!modulesTakeCaptures(engine)) platform.takeCapturesForFrame();

      if (o.abortAt && *o.abortAt == frame) {
        // As a crash would: the frame's store flush has happened (the
        // writer has finished it), nothing else.
        store.waitForWrites();
        std::fflush(stderr);
        _exit(kAbortStatus);
      }
      for (const FrameFile& d : o.dumps)
        if (d.frame == frame) writeDump(d.path);
      if (!engine.sceneError().empty()) {
        status = 1;
        break;
      }
      if (windowClosed || platform.quitRequested()) break;
      if (window && !display.vsync()) {
        // Without vsync a window would spin: frames are paced to the display's
        // rate, each due one period after the last was (a sleep that overruns
        // is made up by the next; a frame more than a period late starts afresh).
        const double period = display.framePeriod();
        const double now = static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
        nextFrameAt = std::max(nextFrameAt + period, now - period);
        if (nextFrameAt > now) SDL_Delay(static_cast<uint32_t>((nextFrameAt - now) * 1000.0));
      }
    }

    // The orderly end: everything saved, then the dumps of the last frame.
    platform.setRunEnding();
    store.saveNow();
    for (const FrameFile& d : o.dumps) {
      if (!d.frame) writeDump(d.path);
      else if (!ranAny || *d.frame > lastFrame)
        say("--dump-state " + std::to_string(*d.frame) + ":" + d.path + " not written: the run ended at frame " +
            (ranAny ? std::to_string(lastFrame) : std::string("0 before it began")));
    }
    if (InputRecorder* r = input.recorder()) r->close();
    if (autoplayer) {
      autoplayer->finish(engine);
      for (const game::AutoPlayer::Match& m : autoplayer->takeEnded())
        std::printf("%s\n", game::AutoPlayer::describe(m).c_str());
      std::printf("%s\n", autoplayer->summary(engine.allObjects().size()).c_str());
      std::fflush(stdout);
    }
    detachRenderer(engine);
  }
  display.close();
  return status;
}

int runMain(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ParseResult parsed = parseCommandLine(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "quiver: %s\n\n%s", parsed.error.c_str(), usageText().c_str());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(usageText().c_str(), stdout);
    return 0;
  }
  if (parsed.options.version) {
    std::printf("quiver %s\n", QUIVER_VERSION);
    return 0;
  }
  return run(parsed.options);
}

}  // namespace app
