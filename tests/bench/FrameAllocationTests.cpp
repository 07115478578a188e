// Quiet frames allocate nothing: the heavy load (archers shooting, ragdolls, a
// volley in flight, arrows stuck in the ground) at several sizes, and a running
// match of the game scene with the archer shooting, its pointer coming through
// the input system as a window's does. Quiet is the rule of bench/QuietFrames.h
// (docs/architecture.md): nothing made, destroyed, added, removed, switched,
// moved in the hierarchy, begun or asked for later, in that frame or the one
// before. This program counts every allocation, malloc as well as operator new
// (bench/AllocCounter.cpp): Box2D allocates with malloc.
// The match plays its sounds on a backend that keeps no record, as the mixer
// does: the headless recording backend's records are strings by design.
#include <gtest/gtest.h>

#include <memory>

#include "AllocCounter.h"
#include "HeavyLoad.h"
#include "QuietFrames.h"
#include "app/Modules.h"
#include "engine/audio/AudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/store/PersistentStore.h"
#include "game/match/Uimanager.h"

namespace {

struct Tally {
  int frames = 0, quiet = 0;
  uint64_t worstQuiet = 0;
  int worstFrame = -1;
  // Frames that made objects, and those of them the counter saw nothing in.
  int making = 0, makingUncounted = 0;
  // `held`: the allocations a quiet frame is held to (all of them, unless told).
  void note(int frame, bool isQuiet, bool madeObjects, uint64_t allocations, uint64_t held) {
    ++frames;
    if (madeObjects) {
      ++making;
      if (allocations == 0) ++makingUncounted;
    }
    if (!isQuiet) return;
    ++quiet;
    if (held > worstQuiet) worstQuiet = held, worstFrame = frame;
  }
};

TEST(FrameAllocations, QuietFramesOfTheHeavyLoadAllocateNothing) {
  struct Case {
    int stuckArrows;
    bool liveColliders;
  };
  for (const Case c : {Case{0, false}, Case{300, false}, Case{2000, false}, Case{300, true}}) {
    SCOPED_TRACE(std::to_string(c.stuckArrows) + " stuck arrows" + (c.liveColliders ? ", their tips in the world" : ""));
    bench::HeavyLoadSize size;
    size.stuckArrows = c.stuckArrows;
    size.stuckCollidersLive = c.liveColliders;
    bench::HeavyLoad load(size);
    ASSERT_EQ(load.error(), "");
    for (int i = 0; i < 120; ++i) load.frame();
    Tally t;
    for (int i = 0; i < 300; ++i) {
      const bench::FrameSample s = load.frame();
      t.note(i, s.quiet, s.objectsMade > 0, s.allocations, s.allocations);
    }
    EXPECT_GT(t.quiet, t.frames / 2) << "most frames of the load are quiet";
    EXPECT_EQ(t.worstQuiet, 0u) << "frame " << t.worstFrame;
    ASSERT_GT(t.making, 0) << "the archers shoot";
    EXPECT_EQ(t.makingUncounted, 0) << "a frame that makes objects allocates: the counter counts";
  }
}

// The allocation count at the physics hook: one before every other system's,
// one after them, so the two tell what the physics phase allocated.
struct PhysicsMark : engine::System {
  uint64_t allocations = 0;
  void physics(engine::Engine&) override { allocations = bench::allocationCount(); }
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
  engine::InputSystem& input = e.addSystem(std::make_unique<engine::InputSystem>());
  e.addSystem(std::make_unique<engine::PersistentStore>()).set("Howplay", 1);
  PhysicsMark& physicsBegins = e.addSystem(std::make_unique<PhysicsMark>());
  app::Backend backend;
  backend.audio = [] { return std::make_unique<SilentAudio>(); };
  app::addModuleSystems(e, backend);
  PhysicsMark& physicsEnds = e.addSystem(std::make_unique<PhysicsMark>());
  app::installSceneLoading(e);
  ASSERT_EQ(e.loadSceneNow("scene1"), "");
  ASSERT_TRUE(game::Uimanager::instance);
  game::Uimanager::instance->OnPlay();
  // The archer draws and shoots every 20 frames, as a player would: a press,
  // a drag back and a release, each an event of the window's for its frame.
  auto frame = [&](int n) {
    using Kind = engine::InputEvent::Kind;
    const int phase = n % 20;
    if (phase == 0) input.push(engine::InputEvent::pointer(0, Kind::Down, {900, 500}));
    if (phase > 0 && phase < 10)
      input.push(engine::InputEvent::pointer(0, Kind::Move, {900.f - 20 * phase, 500.f - 12 * phase}));
    if (phase == 10) input.push(engine::InputEvent::pointer(0, Kind::Up, {700, 380}));
    e.runFrame(1 / 60.f);
  };
  int n = 0;
  for (; n < 600; ++n) frame(n);  // a round of shots and spawns, so that lists have grown
  bench::QuietFrames quiet(e);
  Tally t;
  uint64_t quietPhysics = 0;
  int held = 0;
  for (int i = 0; i < 900; ++i, ++n) {
    const size_t objects = e.objectsInMemory();
    const uint64_t a0 = bench::allocationCount();
    frame(n);
    const uint64_t a1 = bench::allocationCount();
    const uint64_t physics = physicsEnds.allocations - physicsBegins.allocations;
    const bool isQuiet = quiet.frameEnded();
    // Box2D's contact pool grows by a 16 KB chunk whenever more pairs touch at
    // once than ever before in the world (no change the scene makes): those
    // allocations of the physics step are told apart from the rest.
    t.note(n, isQuiet, e.objectsInMemory() > objects, a1 - a0, a1 - a0 - physics);
    if (isQuiet) quietPhysics += physics;
    if (n % 20 == 5) held += e.pointer().down;
  }
  EXPECT_EQ(held, 900 / 20) << "the game sees every draw";
  EXPECT_GT(t.quiet, t.frames / 4) << "a good part of the match's frames are quiet";
  EXPECT_EQ(t.worstQuiet, 0u) << "frame " << t.worstFrame << ", outside the physics step";
  EXPECT_LE(quietPhysics, 2u) << "Box2D's pools grow seldom";
  ASSERT_GT(t.making, 0) << "arrows are shot";
  EXPECT_EQ(t.makingUncounted, 0) << "a frame that makes objects allocates: the counter counts";
}

}  // namespace
