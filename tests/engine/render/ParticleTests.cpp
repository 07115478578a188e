/*
 * Steps emitters through fixed quarter-second frames and checks how many particles live, where
 * they are and whether they reach the drawn geometry. Tests get an emitter from addEmitter(),
 * adjust its fields, advance time with step(), then read the particles or build the world through
 * the camera. Since an active emitter comes back with its burst already out, tests that need a
 * known start call Clear() first, and those that need the burst again call Play().
 */
#include <gtest/gtest.h>

#include <memory>

#include "RenderTestSupport.h"
#include "engine/data/Fields.h"
#include "engine/render/Geometry.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"

using namespace engine;

namespace {

// Quarter-second frames: a rate of 4 per second is one particle a frame.
class Particles : public testing_support::EngineFixture {
 protected:
  Particles() {
    setFrameTime(0.25f);
    engine().addSystem(std::make_unique<RenderSystem>());
    camera = render_test::addCamera(engine(), 5);
  }
  ParticleSystem* addEmitter(bool active = true) {
    SceneObject* o = engine().createObject("Sparks");
    if (!active) o->setActive(false);
    auto* p = o->addComponent<ParticleSystem>();
    p->rate = 4;
    p->burst = 3;
    p->lifetime = 10;
    p->speed = 1;
    p->gravity = {0, 0};
    // Play starts over with the values just set, so the count is exactly the burst of 3. An
    // inactive emitter is left alone, since activating it later starts it with these fields.
    if (active) p->Play();  // fields set after it went live
    return p;
  }
  size_t drawnVertices() {
    GeometryBatch batch;
    RenderSystem::buildWorld(engine(), camera, 1000, 1000, batch);
    return batch.vertices.size();
  }
  Camera* camera = nullptr;
};

TEST_F(Particles, BurstThenRateWhileLive) {
  ParticleSystem* p = addEmitter();
  EXPECT_EQ(p->particleCount(), 3);
  // One second at 4 per second adds 4 to the burst of 3. The lifetime of 10 seconds keeps expiry
  // out of the count.
  step(4);
  EXPECT_EQ(p->particleCount(), 7);
  EXPECT_TRUE(p->isEmitting());
  EXPECT_GT(drawnVertices(), 0u);
}

TEST_F(Particles, StartsOnActivationAndDeactivationStopsAndClears) {
  ParticleSystem* p = addEmitter(false);
  p->rate = 4, p->burst = 3, p->lifetime = 10;
  step(2);
  EXPECT_EQ(p->particleCount(), 0);
  EXPECT_FALSE(p->isEmitting());

  p->object().setActive(true);
  EXPECT_EQ(p->particleCount(), 3);
  step(2);
  EXPECT_EQ(p->particleCount(), 5);

  p->object().setActive(false);
  EXPECT_EQ(p->particleCount(), 0);
  EXPECT_FALSE(p->isEmitting());
  step(2);
  EXPECT_EQ(p->particleCount(), 0);
  EXPECT_EQ(drawnVertices(), 0u);

  p->object().setActive(true);  // a fresh start, with its burst
  EXPECT_EQ(p->particleCount(), 3);
}

// Removes the emitter on its own object in the middle of a frame.
class RemoveEmitter : public Component {
  QUIVER_COMPONENT(RemoveEmitter)
 public:
  int atFrame = 0;
  void update() override {
    // Frames count from 0, so after step(2) the next step runs frame 2.
    if (engine().time().frameCount != static_cast<uint64_t>(atFrame)) return;
    if (auto* p = object().getComponent<ParticleSystem>()) object().removeComponent(p);
  }
  static void describe(TypeBuilder<RemoveEmitter>&) {}
};

TEST_F(Particles, RemovedAtRunTimeDrawsNothingAndLeavesTheObjectWorking) {
  ParticleSystem* p = addEmitter();
  // The handle turns false once the component is gone, whereas the raw pointer must not be used
  // after the removal. The checks below therefore reach the object through the remover.
  Handle<ParticleSystem> handle(p);
  auto* remover = p->object().addComponent<RemoveEmitter>();
  remover->atFrame = 2;
  step(2);
  EXPECT_GT(drawnVertices(), 0u);
  step();  // frame 2 removes it before the particles move
  EXPECT_FALSE(handle);
  EXPECT_EQ(remover->object().getComponent<ParticleSystem>(), nullptr);
  EXPECT_EQ(drawnVertices(), 0u);
  step(3);
  EXPECT_TRUE(remover->object().activeInHierarchy());
  EXPECT_EQ(drawnVertices(), 0u);
}

TEST_F(Particles, LifetimeDurationAndCap) {
  ParticleSystem* p = addEmitter();
  // Drops the burst, so the counts below come from the rate alone.
  p->Clear();
  p->lifetime = 0.6f;  // lives through two quarter-second frames, gone in the third
  p->duration = 1.0f;  // four frames of emission
  p->maxParticles = 100;
  step(1);
  EXPECT_EQ(p->particleCount(), 1);
  // Four particles are out by now, aged 0.75, 0.5, 0.25 and 0 seconds. The first has passed its
  // 0.6 and is gone, which leaves 3.
  step(3);
  EXPECT_EQ(p->particleCount(), 3);
  EXPECT_FALSE(p->isEmitting() && p->particleCount() > 3);
  step(1);
  EXPECT_FALSE(p->isEmitting());
  step(3);
  EXPECT_EQ(p->particleCount(), 0);

  p->maxParticles = 5;
  p->Play();
  // The burst already holds 3 of the 5 places, so 2 of these 50 fit.
  p->Emit(50);
  EXPECT_EQ(p->particleCount(), 5);
}

TEST_F(Particles, MotionSpaceGravityAndTime) {
  ParticleSystem* p = addEmitter();
  p->rate = 0;
  p->speed = 2;
  p->spread = 0;
  p->direction = 0;  // along +x
  p->gravity = {0, -4};
  p->Clear();
  p->Emit(1);
  // Velocity is updated before position: vy is -1 and then -2, each applied for 0.25 s. Moving
  // first would end at y = -0.25.
  step(2);  // 0.5 s: x = 1, vy = -2, y = -0.25 - 0.5 (semi-implicit steps)
  ASSERT_EQ(p->particleCount(), 1);
  Vec3 pos = p->particles()[0].position;
  EXPECT_NEAR(pos.x, 1.f, 1e-5f);
  EXPECT_NEAR(pos.y, -0.75f, 1e-5f);

  // World space: moving the emitter leaves emitted particles behind.
  p->object().transform().setPosition({10, 0, 0});
  step();
  EXPECT_NEAR(p->particles()[0].position.x, 1.5f, 1e-5f);

  // Game time stops at time scale 0, unless the emitter runs on unscaled time.
  engine().setTimeScale(0);
  step(2);
  EXPECT_NEAR(p->particles()[0].position.x, 1.5f, 1e-5f);
  p->unscaledTime = true;
  step(2);
  EXPECT_NEAR(p->particles()[0].position.x, 2.5f, 1e-5f);
}

TEST_F(Particles, LocalSpaceParticlesFollowTheirObject) {
  ParticleSystem* p = addEmitter();
  p->worldSpace = false;
  p->rate = 0;
  p->speed = 0;
  p->startSize = p->endSize = 1;
  p->Clear();
  p->Emit(1);
  // No frame is stepped between the two builds, so the object's move is the sole difference and
  // vertices can be compared by index. Two units are 200 pixels.
  GeometryBatch before;
  before.featherPixels = 0;
  RenderSystem::buildWorld(engine(), camera, 1000, 1000, before);
  p->object().transform().setPosition({2, 0, 0});
  GeometryBatch after;
  after.featherPixels = 0;
  RenderSystem::buildWorld(engine(), camera, 1000, 1000, after);
  ASSERT_EQ(before.vertices.size(), after.vertices.size());
  ASSERT_FALSE(before.vertices.empty());
  EXPECT_NEAR(after.vertices[0].x - before.vertices[0].x, 200.f, 1e-3f);
}

TEST_F(Particles, SameObjectsGiveTheSameParticles) {
  auto run = [&] {
    ParticleSystem* p = addEmitter();
    p->speedRandom = 1;
    p->lifetimeRandom = 1;
    p->radius = 0.5f;
    p->Play();
    step(3);
    std::vector<Vec3> out;
    // Positions are copied out because the emitter is destroyed before the lambda returns.
    for (auto& q : p->particles()) out.push_back(q.position);
    engine().destroy(&p->object());
    step();
    return out;
  };
  const auto first = run();
  // The new engine is filled in the same order as the first, and the camera is fetched again
  // because the old one belonged to the replaced engine.
  engine_ = std::make_unique<Engine>();
  engine().addSystem(std::make_unique<RenderSystem>());
  camera = render_test::addCamera(engine(), 5);
  const auto second = run();
  EXPECT_EQ(first, second);
  // The engine's own random sequence still stands where a fresh engine's does, so emitting has
  // drawn nothing from it.
  EXPECT_EQ(engine().random().range(0, 1000000), Engine().random().range(0, 1000000));
}

}  // namespace
