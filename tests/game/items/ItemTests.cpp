/*
 * Checks the healing pickup and the kill-all pickup in a started match, in two ways. The tests on
 * Items call the pickup and manager methods directly, while those on ItemsShot fly real arrows
 * into the archer, the enemies and the pickups and let collisions do the rest. Manageritem shows
 * or drops a pickup, FlyflowSin moves and breaks it up, and the outcome is read from Controil's
 * hit points, the HP bar, sound play counts and the objects left in the scene. Effects arrive over
 * game time, so a test steps the engine between acting and checking.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GameFixture.h"
#include "engine/data/Loader.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/ui/Slider.h"
#include "game/enemies/EnamyShoot.h"
#include "game/items/FlyflowSin.h"
#include "game/items/Manageritem.h"
#include "game/items/PaticalHp.h"
#include "game/match/Uimanager.h"
#include "game/player/Arrow.h"
#include "game/player/Controil.h"
#include "game/sound/SoundManager.h"

using namespace engine;
using game::Controil;
using game::FlyflowSin;
using game::Manageritem;
using game::SoundManager;
using game::Uimanager;

namespace {

// The game scene's pickups and the item manager, with play started.
class Items : public testing_support::GameFixture {
 protected:
  // A fatal failure here keeps the test body from running, so tests use items and hp without
  // checking them again.
  void SetUp() override {
    ASSERT_TRUE(startMatch());
    items = Manageritem::instance;
    ASSERT_NE(items, nullptr);
    hp = items->Hp.get();
  }
  // Counts root objects with exactly this name; an object that hangs under a parent is left out.
  int count(const char* name) {
    int n = 0;
    for (auto* o : engine().allObjects()) n += o->name() == name && o->parent() == nullptr;
    return n;
  }
  Manageritem* items = nullptr;
  SceneObject* hp = nullptr;
};

// The cases sit on both sides of each limit: 100 is unhurt and 0 is dead, so 99 and 1 show the
// pickup while 100, 0 and -50 do not.
TEST_F(Items, TheHpPickupFliesOnlyWhileTheHurtArcherLives) {
  EXPECT_FALSE(hp->activeSelf()) << "hidden from its start";
  struct Case {
    int hitPoints;
    bool shows;
  } cases[] = {{100, false}, {99, true}, {1, true}, {0, false}, {-50, false}};
  for (const Case& c : cases) {
    // Hidden again before each case, or a pickup left up by the case before would answer for this
    // one.
    hp->setActive(false);
    Controil::instance->checkDie = c.hitPoints;
    items->CheckHp({0, 0});
    EXPECT_EQ(hp->activeSelf(), c.shows) << c.hitPoints;
  }
  Controil::instance->checkDie = 50;
  items->CheckHp({0, 0});
  // Read after CheckHp, since this is the position that the second CheckHp must restore exactly.
  const Vec3 start = hp->getComponent<FlyflowSin>()->ptvate;
  stepSeconds(1);
  EXPECT_GT(glm::distance(hp->transform().position(), start), 1.f) << "it flies";
  items->CheckHp({0, 0});
  EXPECT_EQ(hp->transform().position(), start) << "a second hit sends it back to its start";
}

TEST_F(Items, AShotHpPickupHealsTheArcherThroughItsParticle) {
  Controil::instance->checkDie = 50;
  items->CheckHp({0, 0});
  step();
  hp->getComponent<FlyflowSin>()->OnEnablePaticcal();
  EXPECT_FALSE(hp->activeSelf());
  EXPECT_EQ(count("HpBurst"), 1);
  stepSeconds(5);
  EXPECT_EQ(Controil::instance->checkDie, 100);
  EXPECT_GT(SoundManager::Instance->HP->playCount(), 0);
}

// The second OnDestroyOb comes in the same frame, while the pickup still exists, and must not add
// another effect.
TEST_F(Items, AKillAllPickupBreaksUpOnceAndTheVolleyRainsFortyArrows) {
  items->ShowItemKillAll({9, 1});
  step();
  ASSERT_EQ(count("KillAllPickup"), 1);
  FlyflowSin* pickup = nullptr;
  // The HP pickup carries a FlyflowSin too, so the right one is picked by its object's name.
  for (auto* f : engine().findComponents<FlyflowSin>())
    if (f->object().name() == "KillAllPickup") pickup = f;
  ASSERT_NE(pickup, nullptr);
  pickup->OnDestroyOb();
  pickup->OnDestroyOb();
  EXPECT_EQ(count("Burst"), 1) << "one break-up effect";
  stepSeconds(0.2f);
  EXPECT_EQ(count("KillAllPickup"), 0);

  // Play counts accumulate, so the sum over the pool before the volley is taken off afterwards:
  // four waves of four sounds make 16.
  const int shots = [] {
    int n = 0;
    for (const auto& s : SoundManager::Instance->pool(0)) n += s->playCount();
    return n;
  }();
  items->startVolley();
  stepSeconds(0.65f);
  EXPECT_EQ(count("VolleyArrow"), 0) << "the volley waits 0.7 s";
  stepSeconds(3);  // four waves of ten, one arrow a frame
  EXPECT_EQ(count("VolleyArrow"), 40);
  int total = 0;
  for (const auto& s : SoundManager::Instance->pool(0)) total += s->playCount();
  EXPECT_EQ(total - shots, 16) << "a shot sound on the 1st, 4th, 7th and 10th arrow of each wave";
}

// A second OnDie on the same carrier must leave the count at one.
TEST_F(Items, AnItemCarrierDropsAKillAllPickupWhereItDies) {
  SceneObject* o = instantiate(templateNamed("EnemyArcher"), Vec3(10, 0, 0), Quat(1, 0, 0, 0));
  step();
  auto* archer = o->getComponent<game::EnamyShoot>();
  archer->haveitem = true;
  archer->OnDie();
  EXPECT_EQ(count("KillAllPickup"), 1);
  archer->OnDie();
  EXPECT_EQ(count("KillAllPickup"), 1);
}

TEST_F(Items, PickupsFarOnTheLeftShowAFieldFurtherOn) {
  hp->setActive(true);
  auto* f = hp->getComponent<FlyflowSin>();
  // With both set to zero the pickup's own motion adds nothing, and its x shows the starting shift
  // alone: -5 stays, -5.01 becomes 24.99.
  f->magnitude = 0;
  f->MoveSpeed = 0;
  for (float x : {-5.f, -5.01f}) {
    f->ptvate = Vec3(x, 3, 0);
    f->OnEnableHp();
    step();
    // The pickup flies left (turned about y by nothing): a shift of 30 along its right axis.
    EXPECT_NEAR(hp->transform().position().x, x < -5 ? x + 30 : x, 1e-3f) << x;
  }
}

// The pickups as the player meets them: shot with an arrow in flight.
class ItemsShot : public Items {
 protected:
  // A player arrow of the shipped template flying level at `target` from 1.5 to its left.
  SceneObject* shootAt(Vec3 target) {
    // At 30 units a second the arrow covers its 1.5 units in 0.05 s, well within the 0.2 s that
    // callers wait. Zero gravity keeps it level.
    SceneObject* o = instantiate(templateNamed("Arrow"), target - Vec3(1.5f, 0, 0), Quat(1, 0, 0, 0));
    o->transform().lookRotation(Vec3(1, 0, 0), Vec3(0, 1, 0));
    Rigidbody2D* body = Rigidbody2D::ensureOn(*o);
    body->setGravityScale(0);
    body->setVelocity({30, 0});
    return o;
  }
  // An enemy arrow of the shipped template into the archer's torso.
  void woundTheArcher() {
    // The torso's position is read at the moment of the shot; 1.5 units at 20 a second take 0.075
    // s.
    const Vec3 torso = Controil::instance->object().findChild("Figure")->findChild("Torso")->transform().position();
    SceneObject* arrow = instantiate(templateNamed("EnemyArrow"), torso + Vec3(1.5f, 0, 0), Quat(1, 0, 0, 0));
    arrow->transform().lookRotation(Vec3(-1, 0, 0), Vec3(0, 1, 0));
    arrow->child(0)->getComponent<BoxCollider2D>()->setEnabled(true);
    arrow->getComponent<Rigidbody2D>()->setVelocity({-20, 0});
  }
  float bar() { return Uimanager::instance->sliderHp->value(); }
};

// From 50 the pickup's 50 gives exactly 100; from 90 the sum would be 140, so that case shows the
// limit.
TEST_F(ItemsShot, AnArrowThroughTheHpPickupHealsTheArcherThroughItsParticles) {
  struct Case {
    int hitPointsWhenShot;
  } cases[] = {{50}, {90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hitPointsWhenShot);
    Controil::instance->checkDie = 100;
    woundTheArcher();
    stepSeconds(1.5f);
    ASSERT_EQ(Controil::instance->checkDie, 50) << "the enemy arrow struck";
    ASSERT_TRUE(hp->activeSelf()) << "and the HP pickup flies";
    ASSERT_EQ(bar(), 50.f);
    // Changes the hit points but not the bar, which still stands at 50 and so rises to 100 in both
    // cases.
    Controil::instance->checkDie = c.hitPointsWhenShot;
    shootAt(hp->transform().position());
    stepSeconds(0.2f);
    EXPECT_FALSE(hp->activeSelf()) << "taken by the arrow";
    stepSeconds(5);
    EXPECT_EQ(Controil::instance->checkDie, 100) << "healed, never above 100";
    EXPECT_EQ(bar(), 100.f) << "the bar rose by 50";
  }
}

TEST_F(ItemsShot, AnArrowThroughAKillAllPickupStartsTheVolley) {
  const Vec3 feet = engine().findByPath("Spawner/Spawn3")->transform().position();
  SceneObject* o = instantiate(templateNamed("EnemyArcher"), feet, Quat(1, 0, 0, 0));
  step();
  auto* carrier = o->getComponent<game::EnamyShoot>();
  carrier->haveitem = true;
  shootAt(o->findChild("Figure")->findChild("H")->transform().position());
  stepSeconds(0.2f);
  ASSERT_TRUE(carrier->isdie);
  SceneObject* pickup = engine().findWithTag("dieall");
  ASSERT_NE(pickup, nullptr) << "the carrier dropped its pickup";
  // The handle turns false once the object is destroyed, which the raw pointer cannot show.
  Handle<SceneObject> dropped(pickup);
  stepSeconds(0.5f);
  // Aims at where the pickup is after the half second, not where it was dropped.
  shootAt(pickup->transform().position());
  stepSeconds(0.3f);
  EXPECT_FALSE(dropped) << "it broke up";
  EXPECT_EQ(count("Burst"), 1);
  stepSeconds(3.2f);
  // Arrows that struck the corpse lying under the volley hang in its parts;
  // how many do depends on how the corpse fell.
  int fallen = 0;
  // Unlike count(), this includes arrows that have a parent, and 30 of the volley's 40 are enough.
  for (auto* a : engine().allObjects()) fallen += a->name() == "VolleyArrow";
  EXPECT_GE(fallen, 30) << "the volley falls";
}

}  // namespace
