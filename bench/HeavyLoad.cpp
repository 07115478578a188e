#include "HeavyLoad.h"

#include <algorithm>
#include <chrono>

#include "AllocCounter.h"
#include "QuietFrames.h"
#include "app/Modules.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Loader.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/store/PersistentStore.h"
#include "engine/physics/Collider2D.h"
#include "game/enemies/AcheyControillEnamy.h"
#include "game/enemies/EnamyShoot.h"
#include "game/enemies/ManagerEnamy.h"
#include "game/match/Uimanager.h"
#include "game/player/Arrow.h"

namespace bench {

using engine::Vec2;
using engine::Vec3;

namespace {

uint64_t now() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// Where the load lives on the field: the volley and the stuck arrows over the
// ground between the spawn points and the right wall (the stuck arrows touch
// nothing there), the ragdolls and the player at the left, out of the enemy
// archers' reach, so the match never ends and no shot changes the load.
constexpr float kVolleyLeft = 16, kVolleyRight = 29;
constexpr float kVolleyBottom = 4, kVolleyTop = 20;
constexpr Vec2 kVolleySpeed{4, -7};  // the volley's own launch speed
constexpr float kStuckLeft = 15.5f, kStuckRight = 29.5f;
constexpr float kGroundTop = -2.2f;
constexpr float kPlayerX = -19;
constexpr float kRagdollLeft = -16.5f;

}  // namespace

// Marks the physics phase (the first probe runs before every other system's
// physics hook, the last after them).
struct HeavyLoad::Probe : engine::System {
  uint64_t time = 0;
  uint64_t allocations = 0;
  void physics(engine::Engine&) override {
    time = now();
    allocations = allocationCount();
  }
};

HeavyLoad::HeavyLoad(HeavyLoadSize size, uint32_t seed) : engine_(std::make_unique<engine::Engine>()), lcg_(seed) {
  engine::Log::setEcho(false);
  app::registerAllTypes();
  engine::Engine& e = *engine_;
  e.random().seed(seed);
  e.setScreenSize(1920, 1080);
  before_ = &e.addSystem(std::make_unique<Probe>());
  e.addSystem(std::make_unique<engine::PersistentStore>()).set("Howplay", 1);
  app::addModuleSystems(e, app::Backend{});
  after_ = &e.addSystem(std::make_unique<Probe>());
  physics_ = engine::PhysicsSystem::find(e);
  app::installSceneLoading(e);
  error_ = e.loadSceneNow("scene1");
  if (error_.empty() && !game::Uimanager::instance) error_ = "the game scene has no Uimanager";
  if (error_.empty()) build(size);
  quiet_ = std::make_unique<QuietFrames>(e);
}

HeavyLoad::~HeavyLoad() = default;

void HeavyLoad::build(HeavyLoadSize size) {
  engine::Engine& e = *engine_;
  game::Uimanager::instance->OnPlay();
  for (int i = 0; i < 30; ++i) e.runFrame(1 / 60.f);
  // The load is fixed: the spawner makes no archers of its own.
  if (game::ManagerEnamy* spawner = game::ManagerEnamy::instance) spawner->cancelInvoke();
  if (engine::SceneObject* player = e.findByPath("Archer")) {
    const Vec3 p = player->transform().position();
    player->transform().setPosition({kPlayerX, p.y, p.z});
  }

  const engine::TemplateRef archer = engine::templateNamed("EnemyArcher");
  const engine::TemplateRef volley = engine::templateNamed("VolleyArrow");
  const engine::TemplateRef arrow = engine::templateNamed("Arrow");
  if (!archer || !volley || !arrow) {
    error_ = "a template of the game is missing";
    return;
  }
  for (int i = 0; i < size.shootingArchers; ++i) {
    const std::string path = "Spawner/Spawn" + std::to_string(i % 6 + 1);
    engine::SceneObject* point = e.findByPath(path);
    const Vec3 at = point ? point->transform().position() : Vec3(6.5f + 2.0f * static_cast<float>(i), -2, 0);
    engine::SceneObject* a = engine::instantiate(archer, at, engine::Quat(1, 0, 0, 0));
    if (!a) {
      error_ = "no enemy archer";
      return;
    }
    if (auto* shooter = a->getComponent<game::EnamyShoot>(); shooter && point) shooter->instantiatePositon = point;
  }
  std::vector<game::EnamyShoot*> dying;
  for (int i = 0; i < size.ragdolls; ++i) {
    const Vec3 at(kRagdollLeft + 2.5f * static_cast<float>(i % 4), -1.2f, 0);
    engine::SceneObject* a = engine::instantiate(archer, at, engine::Quat(1, 0, 0, 0));
    if (auto* shooter = a ? a->getComponent<game::EnamyShoot>() : nullptr) dying.push_back(shooter);
  }
  for (int i = 0; i < 10; ++i) e.runFrame(1 / 60.f);
  for (game::EnamyShoot* shooter : dying) {
    shooter->OnDie();
    // The corpse stays a ragdoll: it never falls apart or goes.
    shooter->cancelInvoke("OndesTroid");
  }

  stickArrows(size);
  if (!error_.empty()) return;

  volleyTemplate_ = volley;
  for (int i = 0; i < size.volleyArrows; ++i) {
    engine::SceneObject* a = engine::instantiate(volley);
    if (!a) {
      error_ = "no volley arrow";
      return;
    }
    // Staggered heights, so that about as many come down in every frame.
    launch(*a, nextX(), kVolleyBottom + (kVolleyTop - kVolleyBottom) * static_cast<float>(i) /
                                           static_cast<float>(size.volleyArrows));
    volley_.emplace_back(a);
  }
  for (int i = 0; i < 120; ++i) {
    e.runFrame(1 / 60.f);
    keepVolleyInFlight();
  }
}

// Arrows stuck in the ground over the strip, in a fixed pattern, each tip in
// the ground.
void HeavyLoad::stickArrows(HeavyLoadSize size) {
  engine::Engine& e = *engine_;
  const engine::TemplateRef arrow = engine::templateNamed(size.stuckCollidersLive ? "Arrow" : "EnemyArrow");
  engine::SceneObject* ground = e.findByPath("Field/Ground");
  auto* groundCollider = ground ? ground->getComponent<engine::Collider2D>() : nullptr;
  game::ManagerEnamy* spawner = game::ManagerEnamy::instance;
  if (!arrow || !groundCollider || !spawner) {
    error_ = "no arrow template, ground or spawner";
    return;
  }
  // The spawner keeps them all.
  spawner->keepStuckArrows = std::max(spawner->keepStuckArrows, size.stuckArrows);
  std::vector<engine::SceneObject*> made;
  for (int i = 0; i < size.stuckArrows; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(size.stuckArrows);
    const float x = kStuckLeft + (kStuckRight - kStuckLeft) * t;
    const Vec3 dir(0.4f + 0.3f * static_cast<float>(i % 3), -1, 0);
    const Vec3 at(x, kGroundTop + 0.2f + 0.05f * static_cast<float>(i % 4), 0);
    engine::SceneObject* a = engine::instantiate(arrow, at, engine::Quat(1, 0, 0, 0));
    if (!a) {
      error_ = "no arrow";
      return;
    }
    a->transform().lookRotation(dir, Vec3(0, 1, 0));
    made.push_back(a);
  }
  if (size.stuckCollidersLive) return;  // the tips stay in the world as static triggers
  e.runFrame(1 / 60.f);  // their starts
  for (engine::SceneObject* a : made) {
    engine::SceneObject* tip = a->child(0);
    auto* handler = tip ? tip->getComponent<game::AcheyControillEnamy>() : nullptr;
    if (!handler) {
      error_ = "an enemy arrow without its tip";
      return;
    }
    // As the game sticks an enemy arrow in the ground; it stays for good.
    handler->onTriggerEnter2D(*groundCollider);
    handler->cancelInvoke("DesTroid");
  }
}

float HeavyLoad::nextX() {
  lcg_ = lcg_ * 1664525u + 1013904223u;
  // The arrows drift 4 units right on the way down.
  return kVolleyLeft - 4 + (kVolleyRight - kVolleyLeft) * static_cast<float>(lcg_ >> 8) / 16777216.0f;
}

// As the volley launches its arrows.
void HeavyLoad::launch(engine::SceneObject& a, float x, float y) {
  a.transform().setPosition({x, y, 0});
  engine::Rigidbody2D* body = engine::Rigidbody2D::ensureOn(a);
  if (auto* flight = a.getComponent<game::Arrow>()) {
    flight->inshot = true;
    flight->setEnabled(true);
  }
  body->setVelocity(kVolleySpeed);
  a.setActive(true);
}

void HeavyLoad::keepVolleyInFlight() {
  for (auto& h : volley_) {
    engine::SceneObject* a = h.get();
    if (!a) {
      // One that struck something and went: a new one takes its place.
      a = engine::instantiate(volleyTemplate_);
      if (!a) continue;
      h = a;
      launch(*a, nextX(), kVolleyTop);
      continue;
    }
    if (a->transform().position().y >= kVolleyBottom) continue;
    a->transform().setPosition({nextX(), kVolleyTop, 0});
    if (auto* body = a->getComponent<engine::Rigidbody2D>()) body->setVelocity(kVolleySpeed);
  }
}

FrameSample HeavyLoad::frame() {
  engine::Engine& e = *engine_;
  const size_t objects = objectCount();
  const uint64_t step0 = physics_ ? physics_->worldStepNanoseconds() : 0;
  const uint64_t a0 = allocationCount();
  const uint64_t t0 = now();
  e.runFrame(1 / 60.f);
  const uint64_t t1 = now();
  const uint64_t a1 = allocationCount();
  FrameSample s;
  s.nanoseconds = t1 - t0;
  s.allocations = a1 - a0;
  s.physicsNanoseconds = after_->time - before_->time;
  s.physicsAllocations = after_->allocations - before_->allocations;
  s.worldStepNanoseconds = physics_ ? physics_->worldStepNanoseconds() - step0 : 0;
  s.objectsMade = objectCount() > objects ? objectCount() - objects : 0;
  s.quiet = quiet_->frameEnded();
  keepVolleyInFlight();
  return s;
}

size_t HeavyLoad::objectCount() const {
  return engine_->objectsInMemory();
}

int HeavyLoad::volleyArrowsInFlight() const {
  int n = 0;
  for (const auto& h : volley_)
    if (engine::SceneObject* a = h.get(); a && a->getComponent<engine::Rigidbody2D>()) ++n;
  return n;
}

}  // namespace bench
