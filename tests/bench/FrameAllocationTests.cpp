// Quiet frames allocate nothing: the heavy load (archers shooting, ragdolls, a
// volley in flight, arrows stuck in the ground) and a running match of the
// game scene with the archer shooting. A frame is quiet when no object was made
// or destroyed and no component was added, removed, enabled or disabled and
// nothing moved in the hierarchy (and, in the match, no timed sequence began
// and no delayed call was asked for or ran, in it or in the frame before,
// whose new components start in it);
// such frames must make no heap allocation.
// This program counts every operator new (bench/AllocCounter.cpp replaces them).
// The match plays its sounds on a backend that keeps no record, as the mixer
// does: the headless recording backend's records are strings by design.
#include <gtest/gtest.h>

#include <memory>

#include "AllocCounter.h"
#include "HeavyLoad.h"
#include "app/Modules.h"
#include "engine/audio/AudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/store/PersistentStore.h"
#include "game/match/Uimanager.h"

namespace {

struct Tally {
  int frames = 0, quiet = 0;
  uint64_t worstQuiet = 0;
  int worstFrame = -1;
  void note(int frame, bool isQuiet, uint64_t allocations) {
    ++frames;
    if (!isQuiet) return;
    ++quiet;
    if (allocations > worstQuiet) worstQuiet = allocations, worstFrame = frame;
  }
};

TEST(FrameAllocations, QuietFramesOfTheHeavyLoadAllocateNothing) {
  for (bool liveColliders : {false, true}) {
    bench::HeavyLoadSize size;
    size.stuckArrows = 300;
    size.stuckCollidersLive = liveColliders;
    bench::HeavyLoad load(size);
    ASSERT_EQ(load.error(), "");
    for (int i = 0; i < 120; ++i) load.frame();
    Tally t;
    for (int i = 0; i < 300; ++i) {
      const bench::FrameSample s = load.frame();
      t.note(i, s.quiet, s.allocations);
    }
    EXPECT_GT(t.quiet, t.frames / 2) << "most frames of the load are quiet";
    EXPECT_EQ(t.worstQuiet, 0u) << "frame " << t.worstFrame << (liveColliders ? ", stuck tips in the world" : "");
  }
}

// Tells the frames in which the structure changed.
struct Changes : engine::System {
  uint64_t count = 0;
  void hierarchyChanged(engine::Engine&, engine::SceneObject&) override { ++count; }
  void objectDestroyed(engine::Engine&, engine::SceneObject&) override { ++count; }
  void componentChanged(engine::Engine&, engine::Component&) override { ++count; }
};

// Plays nothing and keeps nothing.
struct SilentAudio : engine::AudioBackend {
  const char* name() const override { return "silent"; }
  void play(int, const std::shared_ptr<const engine::SoundClip>&, float, bool, const engine::SceneObject&) override {}
  void stop(int) override {}
  void setVolume(int, float) override {}
};

TEST(FrameAllocations, QuietFramesOfARunningMatchAllocateNothing) {
  engine::Log::setEcho(false);
  app::registerAllTypes();
  engine::Engine e;
  e.random().seed(1);
  e.setScreenSize(1920, 1080);
  Changes& changes = e.addSystem(std::make_unique<Changes>());
  e.addSystem(std::make_unique<engine::PersistentStore>()).set("Howplay", 1);
  app::Backend backend;
  backend.audio = [] { return std::make_unique<SilentAudio>(); };
  app::addModuleSystems(e, backend);
  app::installSceneLoading(e);
  ASSERT_EQ(e.loadSceneNow("scene1"), "");
  ASSERT_TRUE(game::Uimanager::instance);
  game::Uimanager::instance->OnPlay();
  // The archer draws and shoots every 20 frames, as a player would.
  auto frame = [&e](int n) {
    auto& p = e.rawPointer();
    const int phase = n % 20;
    if (phase == 0) p.position = {900, 500}, p.down = p.pressedThisFrame = true;
    if (phase > 0 && phase < 10) p.position = {900.f - 20 * phase, 500.f - 12 * phase};
    if (phase == 10) p.down = false, p.releasedThisFrame = true;
    e.runFrame(1 / 60.f);
  };
  int n = 0;
  for (; n < 600; ++n) frame(n);  // a round of shots and spawns, so that lists have grown
  Tally t;
  bool lastChanged = true;
  for (int i = 0; i < 900; ++i, ++n) {
    const uint64_t before = changes.count;
    const size_t objects = e.objectsInMemory();
    const int routines = engine::Routine::liveFrames();
    const size_t invokes = e.pendingInvokeCount();
    const uint64_t a0 = bench::allocationCount();
    frame(n);
    const uint64_t a1 = bench::allocationCount();
    // A timed sequence begun (a dead archer falling apart) or a delayed call
    // asked for (an arrow off a shield goes in 3 s) is kept on the heap, as a
    // new object is: such a frame is not quiet.
    const bool changed = changes.count != before || e.objectsInMemory() != objects ||
                         engine::Routine::liveFrames() > routines || e.pendingInvokeCount() != invokes;
    // The starts of what came or was switched on in a frame run in the next.
    t.note(n, !changed && !lastChanged, a1 - a0);
    lastChanged = changed;
  }
  EXPECT_GT(t.quiet, t.frames / 4) << "a good part of the match's frames are quiet";
  EXPECT_EQ(t.worstQuiet, 0u) << "frame " << t.worstFrame;
}

}  // namespace
