// What one frame of the game scene costs: the match running with the archer
// shooting every third of a second, headless, and drawn by the software
// renderer at 1920 x 1080.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/Modules.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/PersistentStore.h"
#include "game/match/Uimanager.h"

namespace {

class Match {
 public:
  explicit Match(SDL_Renderer* renderer) {
    engine::Log::setEcho(false);
    app::registerAllTypes();
    engine_.setScreenSize(1920, 1080);
    engine_.addSystem(std::make_unique<engine::PersistentStore>()).set("Howplay", 1);
    app::Backend backend;
    backend.kind = renderer ? app::BackendKind::Offscreen : app::BackendKind::Headless;
    backend.renderer = renderer;
    app::addModuleSystems(engine_, backend);
    app::installSceneLoading(engine_);
    ok_ = engine_.loadSceneNow("scene1").empty();
    if (ok_ && game::Uimanager::instance) game::Uimanager::instance->OnPlay();
    for (int i = 0; i < 30; ++i) frame();
  }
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
  }
  size_t objects() const { return engine_.allObjects().size(); }

 private:
  engine::Engine engine_;
  bool ok_ = false;
  uint64_t count_ = 0;
};

void BM_MatchFrameHeadless(benchmark::State& state) {
  Match match(nullptr);
  if (!match.ok()) return state.SkipWithError("the game scene did not load");
  for (auto _ : state) match.frame();
  state.counters["objects"] = static_cast<double>(match.objects());
}
BENCHMARK(BM_MatchFrameHeadless)->Unit(benchmark::kMicrosecond);

void BM_MatchFrameDrawn(benchmark::State& state) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!renderer) return state.SkipWithError("no software renderer");
  {
    Match match(renderer);
    if (!match.ok()) return state.SkipWithError("the game scene did not load");
    for (auto _ : state) match.frame();
    state.counters["objects"] = static_cast<double>(match.objects());
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_MatchFrameDrawn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
