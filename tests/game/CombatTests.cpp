// Fights on the shipped game scene: runners, arrows in runners, spawn points,
// enemies that start late, the pose buttons, through real contacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/store/PersistentStore.h"
#include "engine/data/Loader.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/ui/Slider.h"
#include "engine/render/ui/UISystem.h"
#include "game/enemies/EnamyShoot.h"
#include "game/enemies/Enmayrun.h"
#include "game/enemies/ManagerEnamy.h"
#include "game/items/ShieldAdjustment.h"
#include "game/match/Uimanager.h"
#include "game/menus/GameManager.h"
#include "game/player/Controil.h"
#include "game/sound/SoundManager.h"

using namespace engine;
using game::Controil;
using game::EnamyShoot;
using game::Enmayrun;
using game::ManagerEnamy;
using game::Uimanager;

namespace {

class Combat : public testing_support::GameFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(startMatch()); }
  Vec3 at(const char* path) { return engine().findByPath(path)->transform().position(); }
  // An enemy archer of the shipped template standing at `feet`.
  EnamyShoot* archerAt(Vec3 feet) {
    SceneObject* o = instantiate(templateNamed("EnemyArcher"), feet, Quat(1, 0, 0, 0));
    return o->getComponent<EnamyShoot>();
  }
  // A runner placed and turned as the spawner places every runner.
  Enmayrun* runner() {
    SceneObject* o = instantiate(templateNamed("Runner"), at("RunnerStart"), Quat(1, 0, 0, 0));
    o->transform().setEulerAngles({0, -20, 0});
    return o->getComponent<Enmayrun>();
  }
  // A player arrow of the shipped template in flight from `from` at `velocity`.
  SceneObject* arrow(Vec3 from, Vec2 velocity) {
    SceneObject* o = instantiate(templateNamed("Arrow"), from, Quat(1, 0, 0, 0));
    o->transform().lookRotation(Vec3(velocity.x, velocity.y, 0), Vec3(0, 1, 0));
    Rigidbody2D* body = Rigidbody2D::ensureOn(*o);
    body->setGravityScale(0);
    body->setVelocity(velocity);
    return o;
  }
  // A player arrow aimed level at a part's centre from 1.5 units to its left.
  SceneObject* shootAt(SceneObject& part) {
    const Vec3 p = part.transform().position();
    return arrow(p - Vec3(1.5f, 0, 0) + Vec3(0, 0.05f, 0), {30, 0});
  }
  void click(const std::string& path) {
    SceneObject* o = engine().findByPath(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(o->activeInHierarchy()) << path;
    tap(engine().system<UISystem>()->screenCenter(*o));
  }
  int plays(int pool) {
    int n = 0;
    for (const auto& s : game::SoundManager::Instance->pool(pool)) n += s->playCount();
    return n;
  }
};

// Whatever stands on its way, the runner's reach gets to the archer: archers on
// two spawn points and a corpse lying on the ground between.
TEST_F(Combat, TheRunnerReachesTheArcherPastGroundPiecesAndACorpse) {
  archerAt(at("Spawner/Spawn2"));
  archerAt(at("Spawner/Spawn4"));
  EnamyShoot* fallen = archerAt(Vec3(1, -2.2f, 0));
  Controil& archer = *Controil::instance;
  const int cash = PersistentStore::current().get("TotalCash");
  Enmayrun* charge = runner();
  for (int i = 0; i < 60 * 12 && !archer.isdie; ++i) {
    // The archer on the way dies just before the runner gets there.
    if (!fallen->isdie && charge->object().transform().position().x < 3.5f) fallen->OnDie();
    step();
  }
  EXPECT_TRUE(fallen->isdie);
  EXPECT_TRUE(archer.isdie) << "the runner got to the archer";
  EXPECT_LE(archer.checkDie, 0);
  EXPECT_TRUE(logged("DDDD"));
  const float reachX = charge->object().findChild("Reach")->transform().position().x;
  EXPECT_NEAR(reachX, charge->object().transform().position().x - 0.42f, 0.05f) << "the reach kept with its runner";
  stepSeconds(2.5f);
  EXPECT_EQ(Uimanager::instance->sliderHp->value(), 0.f) << "the bar ran down";
  EXPECT_EQ(PersistentStore::current().get("TotalCash"), cash + 1) << "one death, the one kill added once";
}

TEST_F(Combat, ArrowsInARunnerAreGoneThreeSecondsAfterTheirContacts) {
  Controil::instance->isdie = true;  // keep the archer out of the way
  Enmayrun* charge = runner();
  stepSeconds(1);
  SceneObject* figure = charge->object().findChild("Figure");
  Handle<SceneObject> first(shootAt(*figure->findChild("Torso")));
  stepSeconds(0.3f);
  ASSERT_EQ(charge->checkdie, 1) << "the first arrow struck";
  Handle<SceneObject> second(shootAt(*figure->findChild("dead")));
  stepSeconds(0.3f);
  ASSERT_EQ(charge->checkdie, 3) << "the second arrow struck the head and killed";
  Handle<SceneObject> body(&charge->object());
  stepSeconds(2.3f);
  EXPECT_FALSE(body) << "the dead runner is gone";
  EXPECT_TRUE(second);
  stepSeconds(0.5f);
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
}

// A part that has come loose from its runner takes an arrow like any other:
// no damage to count, and the arrow still goes.
// A dead runner drops out through the ground: from the moment it falls, it, its
// axe and the arrows in it are drawn behind the ground's front, and before,
// standing, in front of it like everything on the field.
TEST_F(Combat, ADeadRunnerAndItsAxeFallBehindTheGround) {
  Controil::instance->isdie = true;  // keep the archer out of the way
  Enmayrun* charge = runner();
  stepSeconds(1);
  SceneObject* figure = charge->object().findChild("Figure");
  Handle<SceneObject> axe(figure->findChild("Axe"));
  ASSERT_TRUE(axe);
  const Renderer* ground = engine().findByPath("Field/Ground")->getComponent<Renderer>();
  // Whether every renderer of `o` and below draws before the ground.
  auto behindGround = [&](SceneObject& o) {
    const std::vector<Renderer*> order = RenderSystem::drawOrder(engine());
    const auto groundAt = std::find(order.begin(), order.end(), ground);
    bool behind = true;
    std::vector<SceneObject*> todo{&o};
    while (!todo.empty()) {
      SceneObject* n = todo.back();
      todo.pop_back();
      for (Renderer* r : n->getComponents<Renderer>())
        behind = behind && std::find(order.begin(), groundAt, r) != groundAt;
      for (size_t i = 0; i < n->childCount(); ++i) todo.push_back(n->child(i));
    }
    return behind;
  };
  shootAt(*figure->findChild("Torso"));
  stepSeconds(0.3f);
  EXPECT_FALSE(behindGround(charge->object())) << "alive, in front";
  shootAt(*figure->findChild("dead"));
  step(3);
  ASSERT_EQ(charge->checkdie, 3) << "the head shot killed";
  Handle<SceneObject> body(&charge->object());
  const float feet = body->transform().position().y;
  int fallingFrames = 0;
  while (body) {
    if (body->transform().position().y < feet) {
      ++fallingFrames;
      EXPECT_TRUE(behindGround(*body)) << "the runner and the arrows in it";
    }
    if (axe && axe->parent() == nullptr) {
      EXPECT_TRUE(behindGround(*axe)) << "the dropped axe";
    }
    step();
  }
  EXPECT_GT(fallingFrames, 30) << "it fell until it left the field";
}

TEST_F(Combat, AnArrowIntoALooseRunnerPartStopsThereAndGoes) {
  Enmayrun* charge = runner();
  step();
  SceneObject* torso = charge->object().findChild("Figure")->findChild("Torso");
  torso->setParent(nullptr, true);
  charge->object().transform().setPosition({25, -2.2f, 0});
  Handle<SceneObject> shot(shootAt(*torso));
  SceneObject* contact = shot->child(0);
  stepSeconds(0.3f);
  EXPECT_EQ(contact->parent(), torso) << "the contact part stays in the part";
  EXPECT_EQ(shot->getComponent<Rigidbody2D>(), nullptr);
  EXPECT_EQ(charge->checkdie, 0);
  stepSeconds(3);
  EXPECT_FALSE(shot);
}

TEST_F(Combat, ASpawnPointIsFreeOnceHoweverOftenItIsGivenBack) {
  ManagerEnamy& spawner = *ManagerEnamy::instance;
  TransformRef point(engine().findByPath("Spawner/Spawn3"));
  auto freeCount = [&] {
    int n = 0;
    for (const TransformRef& p : spawner.tranformEnamy) n += p.get() == point.get();
    return n;
  };
  struct Case {
    const char* what;
    bool holdsThePoint;
    int free;
  } cases[] = {{"an archer on a free point", true, 1}, {"an archer that holds no point", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnamyShoot* a = archerAt(point->position());
    EnamyShoot* b = archerAt(point->position());
    if (c.holdsThePoint) a->instantiatePositon = point, b->instantiatePositon = point;
    step();
    a->OnDie();
    b->OnDie();
    EXPECT_EQ(freeCount(), c.free);
  }
  EXPECT_EQ(static_cast<int>(spawner.tranformEnamy.size()), 6) << "every point free once";
}

// An archer held back at its start (its EnamyShoot stored disabled and
// switched on 3 s later) and shot dead meanwhile carries nothing.
TEST_F(Combat, AnArcherDeadBeforeItStartsIsNoCarrier) {
  struct Held {
    EnamyShoot* enemy;
    bool shot;
  };
  std::vector<Held> held;
  for (int i = 0; i < 72; ++i) {
    EnamyShoot* enemy = archerAt(Vec3(-5 + 2.6f * static_cast<float>(i % 8), 2 + 3.f * static_cast<float>(i / 8), 0));
    enemy->setEnabled(false);
    enemy->object().addComponent<game::ShieldAdjustment>();
    held.push_back({enemy, i % 2 == 0});
  }
  step();
  for (const Held& h : held)
    if (h.shot) shootAt(*h.enemy->object().findChild("Figure")->findChild("H"));
  stepSeconds(0.2f);
  stepSeconds(3.2f);
  int carriers = 0, deadCarriers = 0;
  for (const Held& h : held) {
    ASSERT_EQ(h.enemy->isdie, h.shot) << "the head shots killed";
    auto* animator = h.enemy->object().getComponent<Animator>();
    const bool marked = h.enemy->object().findChild("Canvas")->activeSelf();
    if (h.shot)
      deadCarriers += h.enemy->haveitem || animator->enabled() || marked;
    else
      carriers += h.enemy->haveitem;
  }
  EXPECT_EQ(deadCarriers, 0);
  EXPECT_GT(carriers, 0) << "living archers still carry the item now and then";
}

TEST_F(Combat, ThePoseButtonsWithNoArcherDoNothing) {
  game::GameManager::instance->enableAfterPlayBtn();
  engine().destroy(&Controil::instance->object());
  step();
  ASSERT_EQ(Controil::instance, nullptr);
  click("HUD/Poses/btnJump");
  click("HUD/Poses/btnSit");
  step();
  EXPECT_FALSE(logged("******"));
}

// An enemy arrow coming down where a ground piece dips into the ground meets
// two walls in one step: it sticks once.
TEST_F(Combat, TwoWallsInOneStepStickAnEnemyArrowOnce) {
  archerAt(Vec3(2, -2.1f, 0));
  step();
  const int walls = plays(1);
  SceneObject* shaft = instantiate(templateNamed("EnemyArrow"), Vec3(2.3f, -1.54f, 0), Quat(1, 0, 0, 0));
  shaft->transform().lookRotation(Vec3(-1, -6, 0), Vec3(0, 1, 0));
  shaft->child(0)->getComponent<BoxCollider2D>()->setEnabled(true);
  Rigidbody2D* body = shaft->getComponent<Rigidbody2D>();
  body->setGravityScale(0);
  body->setVelocity({-2, -12});
  Handle<SceneObject> stuck(shaft);
  stepSeconds(0.3f);
  ASSERT_TRUE(stuck);
  EXPECT_EQ(stuck->getComponent<Rigidbody2D>(), nullptr);
  EXPECT_EQ(plays(1), walls + 1) << "one wall sound";
  stepSeconds(5.5f);
  EXPECT_FALSE(stuck->child(0)->activeSelf()) << "its contact part switched off";
}

// A runner's hit effect is destroyed 1 s after the contact; a replay that
// clears the field first leaves that destruction nothing to do.
TEST_F(Combat, AHitEffectClearedByAReplayBeforeItsTimeIsNoTrouble) {
  runner();
  for (int i = 0; i < 60 * 12 && !logged("DDDD"); ++i) step();
  ASSERT_TRUE(logged("DDDD"));
  SceneObject* spark = nullptr;
  for (SceneObject* o : engine().allObjects())
    if (o->name().rfind("HitSpark", 0) == 0) spark = o;
  ASSERT_NE(spark, nullptr);
  Handle<SceneObject> effect(spark);
  Uimanager::instance->Replay();
  step();
  EXPECT_FALSE(effect);
  stepSeconds(1.5f);
  EXPECT_NE(Controil::instance, nullptr);
}

}  // namespace
