#include "app/App.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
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
#ifdef __EMSCRIPTEN__
#include "app/WebPage.h"
#endif
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Fields.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Settings.h"
#include "engine/render/ui/Notice.h"
#include "engine/render/ui/UISystem.h"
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
#ifdef __EMSCRIPTEN__
constexpr bool kBrowser = true;
#else
constexpr bool kBrowser = false;
#endif
constexpr const char* kQuitNotice = "Thanks for playing! You can close this tab now.";

void say(const std::string& text) { std::fprintf(stderr, "quiver: %s\n", text.c_str()); }

// The first scene: --scene, else the setting startScene, else build index 0.
std::string firstScene(const Options& o, const engine::Engine& engine) {
  if (!o.scene.empty()) return o.scene;
  std::string s = engine::Settings::getString("startScene");
  if (!s.empty()) return s;
  // An empty result means that no source named a scene; run() reports it and ends with status 1.
  return engine.buildScenes().empty() ? std::string() : engine.buildScenes().front();
}

// A missing setting gives an empty list without a word. A value that is not a list, or an entry
// that is not a string, is logged and left out, and the good entries keep their order, which
// firstScene() relies on for index 0.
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
  // Key repeats are ignored, or holding the key down would flip the window back and forth.
  if (ev.type != SDL_KEYDOWN || ev.key.repeat) return false;
  const SDL_Keycode k = ev.key.keysym.sym;
  return k == SDLK_F11 || ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (ev.key.keysym.mod & KMOD_ALT));
}

// Gives the seconds each frame advances. A fixed step is returned as it is, without the limit;
// otherwise it is the time since the previous call, so next() must be called once per frame. After
// a stall of 2 s it returns 0.1, and the game falls behind real time instead of jumping.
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
  // Counter value at the previous call; 0 means there was none yet, and next() then answers 1/60
  // s.
  uint64_t last_ = 0;
};

}  // namespace

namespace {

// One run of the game: everything it holds between frames, so that the frame
// loop can be the program's own (the desktop) or the browser's.
class Run {
 public:
  explicit Run(const Options& o) : o_(o), clock_(o.fixedDt) {}
  ~Run() {
    engine_.reset();  // before the display it draws on
    display_.close();
  }

  // Everything before the first frame; an exit status when the run cannot start.
  std::optional<int> start();
  // One frame with what goes around it; false once the run is over.
  bool frame();
  // The orderly end: saves, the dumps of the last frame; the exit status.
  int finish();

  engine::Engine& engine() { return *engine_; }
  // The centre of a UI object on the page, in the window's coordinates (CSS
  // pixels from the top left); none when there is no such object.
  std::optional<engine::Vec2> locate(const std::string& path) {
    engine::SceneObject* o = engine::findInputObject(*engine_, path);
    engine::UISystem* ui = engine_->system<engine::UISystem>();
    if (!o || !ui) return std::nullopt;
    const engine::Vec2 p = ui->screenCenter(*o) + input_->viewOrigin();
    int ww = 0, wh = 0, pw = 0, ph = 0;
    display_.windowSize(ww, wh);
    display_.pixelSize(pw, ph);
    if (pw <= 0 || ph <= 0) return std::nullopt;
    return engine::Vec2(p.x * static_cast<float>(ww) / static_cast<float>(pw),
                        (static_cast<float>(ph) - p.y) * static_cast<float>(wh) / static_cast<float>(ph));
  }

 private:
  void writeDump(const std::string& path) {
    if (std::string error = writeJsonFile(path, stateDump(*engine_)); !error.empty()) {
      say("--dump-state: " + error);
      status_ = 1;
    }
  }
  void fitScreen() {
    int pw = 0, ph = 0;
    display_.pixelSize(pw, ph);
    display_.setView(applyView(*engine_, *input_, pw, ph, aspect_), ph);
  }
  // A web page cannot close its tab: a quit loads its scene again (the menu)
  // and says the tab may be closed.
  bool quitToMenu();

  const Options& o_;
  Display display_;
  std::unique_ptr<engine::Engine> engine_;
  std::optional<game::AutoPlayer> autoplayer_;
  engine::InputSystem* input_ = nullptr;
  engine::Platform* platform_ = nullptr;
  engine::PersistentStore* store_ = nullptr;
  float aspect_ = 0;
  std::string firstScene_;
  FrameClock clock_;
  bool windowClosed_ = false;
  uint64_t lastFrame_ = 0;
  bool ranAny_ = false;
  bool quitNoticeDue_ = false;
  double nextFrameAt_ = 0;  // a paced window's next frame, in seconds of the performance counter
  int status_ = 0;
};

std::optional<int> Run::start() {
  using namespace engine;
  // First: a SIGINT or SIGTERM while the files are read or the display opens
  // asks for the same orderly end as one during play.
  Platform::installTerminationHandlers();
  Log::setEcho(true);
  Log::setEchoLevel(o_.verbose ? LogLevel::Info : LogLevel::Warning);

  if (!o_.assetsDir.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(o_.assetsDir, ec)) {
      say("--assets: " + o_.assetsDir + " is not a folder");
      return 2;
    }
    Assets::setRoot(o_.assetsDir);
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
  for (const std::string& assignment : o_.sets)
    if (std::string error = Settings::applyOverride(assignment); !error.empty()) {
      say("--set " + assignment + ": " + error);
      return 2;
    }
  registerAllTypes();

  std::optional<InputScript> script;
  if (!o_.inputFile.empty()) {
    std::string error;
    script = InputScript::load(o_.inputFile, error);
    if (!script) {
      say("--input: " + error);
      return 2;
    }
  }
  // Files the run will write: what stands at each path must be a file to
  // replace, a pipe or a terminal to write through, or nothing yet.
  std::vector<std::pair<std::string, std::string>> outputs;
  for (const FrameFile& d : o_.dumps) outputs.emplace_back("--dump-state", d.path);
  for (const FrameFile& c : o_.captures) outputs.emplace_back("--capture", c.path);
  if (!o_.recordFile.empty()) outputs.emplace_back("--record", o_.recordFile);
  for (const auto& [flag, path] : outputs)
    if (const OutputPlan plan = planOutput(path); plan.kind == OutputKind::Refused) {
      say(flag + ": " + plan.error);
      return 2;
    }
  std::unique_ptr<InputRecorder> recorder;
  if (!o_.recordFile.empty()) {
    recorder = std::make_unique<InputRecorder>();
    std::string error;
    if (!recorder->open(o_.recordFile, error)) {
      say("--record: " + error);
      return 2;
    }
  }

  const bool window = o_.backend == BackendKind::Window;
  if (std::string error = display_.open(o_.backend, o_.screenWidth.value_or(window ? kDefaultWindowWidth : kDefaultScreenWidth),
                                        o_.screenHeight.value_or(window ? kDefaultWindowHeight : kDefaultScreenHeight));
      !error.empty()) {
    say(error);
    return 2;
  }

  engine_ = std::make_unique<Engine>();
  Engine& engine = *engine_;
  const uint32_t seed = o_.seed ? *o_.seed : static_cast<uint32_t>(SDL_GetPerformanceCounter());
  engine.random().seed(seed);
  // The player that plays by itself answers through the same pointer path as
  // the window, so its events are recorded and replayed like anyone's.
  if (o_.autoplay) autoplayer_.emplace(*o_.autoplay, seed);
  input_ = &engine.addSystem(std::make_unique<InputSystem>());
  // The game's view keeps the setting's aspect inside whatever screen there
  // is; the rest are bars. Its size is the screen size the game sees.
  aspect_ = Settings::getFloat("view.aspect", 0);
  fitScreen();
  if (display_.window()) display_.setIcon(Assets::root() + "/icons/quiver.png");
  if (script) input_->setScript(std::move(*script));
  if (recorder) input_->setRecorder(std::move(recorder));
  Backend modules;
  modules.kind = o_.backend;
  modules.renderer = display_.renderer();
  modules.drawEveryFrame = o_.backend != BackendKind::Offscreen || o_.drawEveryFrame;
  platform_ = &engine.addSystem(std::make_unique<Platform>());
  addModuleSystems(engine, modules);
  platform_->setOpensUrls(window);
  const std::string data = dataFolder(o_);  // asked once: a bad setting is warned about once
  store_ = &engine.addSystem(std::make_unique<PersistentStore>(data));
  platform_->setDataFolder(data);

  installSceneLoading(engine);
  engine.setBuildScenes(buildScenesSetting());
  firstScene_ = firstScene(o_, engine);
  if (firstScene_.empty()) {
    say("no scene to start: give --scene NAME or the setting startScene");
    return 1;
  }
  if (!engine.loadSceneNow(firstScene_).empty()) return 1;  // the loader's message is logged
  return std::nullopt;
}

bool Run::frame() {
  using namespace engine;
  Engine& engine = *engine_;
  const uint64_t frame = engine.time().frameCount;
  if (o_.frames && frame >= *o_.frames) return false;
  if (display_.window()) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      if (ev.type == SDL_QUIT) windowClosed_ = true;
      else if (isFullscreenKey(ev)) display_.toggleFullscreen();
      else input_->handleSdlEvent(ev);
    }
    // Asked every frame: the window manager may resize or refuse at will.
    int ww = 0, wh = 0, pw = 0, ph = 0;
    display_.windowSize(ww, wh);
    display_.pixelSize(pw, ph);
    input_->setWindowGeometry(ww, wh, pw, ph);
    fitScreen();
  }
  // Asked for between frames, a capture belongs to the coming frame.
  for (const FrameFile& c : o_.captures)
    if (c.frame == frame) platform_->requestCapture(c.path);

  if (autoplayer_) {
    // It aims in the game's view; the input takes the screen's pixels.
    for (InputEvent e : autoplayer_->plan(engine)) {
      if (e.isPointer()) e.position += input_->viewOrigin();
      input_->push(e);
    }
  }

  engine.runFrame(clock_.next());
  if (autoplayer_)
    for (const game::AutoPlayer::Match& m : autoplayer_->takeEnded()) {
      // Each line as it comes, on a pipe too (where stdout is block-buffered).
      std::printf("%s\n", game::AutoPlayer::describe(m).c_str());
      std::fflush(stdout);
    }
  lastFrame_ = frame;
  ranAny_ = true;
  if (!modulesTakeCaptures(engine)) platform_->takeCapturesForFrame();

  if (o_.abortAt && *o_.abortAt == frame) {
    // As a crash would: the frame's store flush has happened (the
    // writer has finished it), nothing else.
    store_->waitForWrites();
    std::fflush(stderr);
    _exit(kAbortStatus);
  }
  for (const FrameFile& d : o_.dumps)
    if (d.frame == frame) writeDump(d.path);
  if (!engine.sceneError().empty()) {
    status_ = 1;
    return false;
  }
  if (quitNoticeDue_) {
    quitNoticeDue_ = false;
    engine::showNotice(engine, kQuitNotice);
  }
  if (windowClosed_ || platform_->quitRequested()) return quitToMenu();
  if (o_.backend == BackendKind::Window && !display_.vsync() && !kBrowser) {
    // Without vsync a window would spin: frames are paced to the display's
    // rate, each due one period after the last was (a sleep that overruns
    // is made up by the next; a frame more than a period late starts afresh).
    // (The browser paces a page's frames itself.)
    const double period = display_.framePeriod();
    const double now = static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
    nextFrameAt_ = std::max(nextFrameAt_ + period, now - period);
    if (nextFrameAt_ > now) SDL_Delay(static_cast<uint32_t>((nextFrameAt_ - now) * 1000.0));
  }
  return true;
}

bool Run::quitToMenu() {
  if (!kBrowser || windowClosed_ || engine::Platform::terminationRequested()) return false;
  // The scene is loaded again (the menu of a match, the consent panel of the
  // first scene) at the end of the coming frame; the notice is shown after it.
  platform_->clearQuit();
  engine_->loadScene(engine_->activeSceneName());
  quitNoticeDue_ = true;
  return true;
}

int Run::finish() {
  engine::Engine& engine = *engine_;
  // The orderly end: everything saved, then the dumps of the last frame.
  platform_->setRunEnding();
  store_->saveNow();
  for (const FrameFile& d : o_.dumps) {
    if (!d.frame) writeDump(d.path);
    else if (!ranAny_ || *d.frame > lastFrame_)
      say("--dump-state " + std::to_string(*d.frame) + ":" + d.path + " not written: the run ended at frame " +
          (ranAny_ ? std::to_string(lastFrame_) : std::string("0 before it began")));
  }
  if (engine::InputRecorder* r = input_->recorder()) r->close();
  if (autoplayer_) {
    autoplayer_->finish(engine);
    for (const game::AutoPlayer::Match& m : autoplayer_->takeEnded())
      std::printf("%s\n", game::AutoPlayer::describe(m).c_str());
    std::printf("%s\n", autoplayer_->summary(engine.allObjects().size()).c_str());
    std::fflush(stdout);
  }
  detachRenderer(engine);
  return status_;
}

#ifdef __EMSCRIPTEN__
// The browser's frame loop: one frame per animation frame. The run lives on
// the heap, since the program's own stack is gone once main() hands over.
// A run that has ended (--frames reached) stays, so that the page can still
// read its last state.
Run* gRun = nullptr;

void browserFrame(void*) {
  if (gRun->frame()) return;
  emscripten_cancel_main_loop();
  setPageExitStatus(gRun->finish());
}
#endif

}  // namespace

#ifdef __EMSCRIPTEN__
std::string currentStateDump() {
  if (!gRun) return "null";
  return stateDump(gRun->engine()).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string locateOnPage(const std::string& path) {
  if (!gRun) return "null";
  const std::optional<engine::Vec2> p = gRun->locate(path);
  if (!p) return "null";
  return nlohmann::json::array({p->x, p->y}).dump();
}
#endif

int run(const Options& o) {
#ifdef __EMSCRIPTEN__
  if (o.backend == BackendKind::Window) {
    static Options kept;
    kept = o;
    auto r = std::make_unique<Run>(kept);
    // A run that could not start is not one the page can ask about.
    if (std::optional<int> failed = r->start()) return *failed;
    gRun = r.release();
    emscripten_set_main_loop_arg(browserFrame, nullptr, 0, 1);
    return 0;  // not reached: the browser runs the frames
  }
#endif
  Run r(o);
  if (std::optional<int> failed = r.start()) return *failed;
  while (r.frame()) {
  }
  return r.finish();
}

int runMain(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // A parse error wins over --help and --version, since it is tested first.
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
