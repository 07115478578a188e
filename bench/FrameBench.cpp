// What one frame of the game scene costs: the match running with the archer
// shooting every third of a second, headless, and drawn by the software
// renderer at 1920 x 1080. The match starts again (seeded, outside the timing)
// every kCycle frames, so that every run measures the same 20 seconds of play
// however many iterations it takes.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/Modules.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "AllocCounter.h"
#include "engine/store/PersistentStore.h"
#include "game/match/Uimanager.h"
#include "game/menus/GameManager.h"

namespace {

constexpr uint64_t kCycle = 1200;

class Match {
 public:
  explicit Match(SDL_Renderer* renderer, int width = 1920, int height = 1080) {
    engine::Log::setEcho(false);
    app::registerAllTypes();
    engine_.setScreenSize(width, height);
    engine_.addSystem(std::make_unique<engine::PersistentStore>()).set("Howplay", 1);
    app::Backend backend;
    backend.kind = renderer ? app::BackendKind::Offscreen : app::BackendKind::Headless;
    backend.renderer = renderer;
    app::addModuleSystems(engine_, backend);
    app::installSceneLoading(engine_);
    restart();
  }
  // The match from its start: the scene loaded again, play pressed, 30 frames run.
  void restart() {
    engine_.random().seed(1);
    count_ = 0;
    ok_ = engine_.loadSceneNow("scene1").empty();
    if (ok_ && game::Uimanager::instance) game::Uimanager::instance->OnPlay();
    for (int i = 0; i < 30; ++i) frame();
    played_ = 0;
  }
  // Starts the match again once a cycle has been played.
  bool cycleDone() const { return played_ >= kCycle; }
  ~Match() { app::detachRenderer(engine_); }
  bool ok() const { return ok_; }

  // One frame; every 20th presses, drags back over the next frames and releases.
  void frame() {
    auto& p = engine_.rawPointer();
    const int phase = static_cast<int>(count_++ % 20);
    if (phase == 0) p.position = {900, 500}, p.down = p.pressedThisFrame = true;
    if (phase > 0 && phase < 10) p.position = {900.f - 20 * phase, 500.f - 12 * phase};
    if (phase == 10) p.down = false, p.releasedThisFrame = true;
    engine_.runFrame(1 / 60.f);
    ++played_;
  }
  size_t objects() const { return engine_.allObjects().size(); }
  // Pauses the match: nothing moves from then on (the pause panel shown).
  bool pause() {
    if (!game::GameManager::instance) return false;
    game::GameManager::instance->pauseBtn();
    for (int i = 0; i < 30; ++i) engine_.runFrame(1 / 60.f);
    return true;
  }
  void stillFrame() { engine_.runFrame(1 / 60.f); }

 private:
  engine::Engine engine_;
  bool ok_ = false;
  uint64_t count_ = 0;
  uint64_t played_ = 0;
};

void run(benchmark::State& state, Match& match) {
  uint64_t allocations = 0, frames = 0;
  for (auto _ : state) {
    if (match.cycleDone()) {
      state.PauseTiming();
      match.restart();
      state.ResumeTiming();
    }
    const uint64_t before = bench::allocationCount();
    match.frame();
    allocations += bench::allocationCount() - before;
    ++frames;
  }
  state.counters["objects"] = static_cast<double>(match.objects());
  state.counters["allocs/frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
}

void BM_MatchFrameHeadless(benchmark::State& state) {
  Match match(nullptr);
  if (!match.ok()) return state.SkipWithError("the game scene did not load");
  run(state, match);
}
BENCHMARK(BM_MatchFrameHeadless)->Unit(benchmark::kMicrosecond);

void BM_MatchFrameDrawn(benchmark::State& state) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!renderer) return state.SkipWithError("no software renderer");
  {
    Match match(renderer);
    if (!match.ok()) return state.SkipWithError("the game scene did not load");
    run(state, match);
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_MatchFrameDrawn)->Unit(benchmark::kMillisecond);

// A drawn frame that changes nothing: the paused match at 1280 x 720 on an
// offscreen window's software screen, as the program draws it.
void BM_PausedFrameDrawn(benchmark::State& state) {
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return state.SkipWithError("no offscreen video");
  SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 1280, 720, SDL_WINDOW_HIDDEN);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (!renderer) return state.SkipWithError("no software renderer");
  {
    Match match(renderer, 1280, 720);
    if (!match.ok() || !match.pause()) return state.SkipWithError("the game scene did not load");
    uint64_t allocations = 0, frames = 0;
    for (auto _ : state) {
      const uint64_t before = bench::allocationCount();
      match.stillFrame();
      allocations += bench::allocationCount() - before;
      ++frames;
    }
    state.counters["allocs/frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_PausedFrameDrawn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
