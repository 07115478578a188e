/*
 * Checks what follows when an enemy archer dies: the kill is scored, its point goes back to the
 * spawner and the body falls apart in timed stages. The fixture places one archer by hand and
 * fills in the links a spawner would have made, then tests call OnDie and watch. OnDie starts the
 * stages on a timer, and OndesTroid moves on by one stage, so it can also be called directly. The
 * raw archer pointer is invalid after the last stage, so the held handle answers whether the
 * archer still exists.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GameFixture.h"
#include "engine/anim/Animator.h"
#include "engine/data/Loader.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/enemies/EnamyShoot.h"
#include "game/enemies/ManagerEnamy.h"
#include "game/match/Uimanager.h"

using namespace engine;
using game::EnamyShoot;
using game::ManagerEnamy;
using game::Uimanager;

namespace {

// An enemy archer from the game's template, placed by a spawner on its point.
class EnemyDeath : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    makeCamera();
    setFrameTime(0.02f);
    ui = engine().createObject("HUD")->addComponent<Uimanager>();
    engine().beginBuild();
    SceneObject* s = engine().createObject("Spawner");
    point = engine().createObject("Spawn", s);
    point->transform().setPosition({9, -1, 0});
    spawner = s->addComponent<ManagerEnamy>();
    engine().endBuild();
    step();
    SceneObject* o = instantiate(templateNamed("EnemyArcher"), point->transform().position(), Quat(1, 0, 0, 0));
    archer = o->getComponent<EnamyShoot>();
    archer->instantiatePositon = point;
    // The bookkeeping of a real spawn: the point is taken out of the free list and the archer is
    // entered as on screen. Without it the return of the point in OnDie could not be seen.
    spawner->tranformEnamy.clear();
    spawner->enamyOnSceen.emplace_back(o);
    held = o;
    step();
  }
  Uimanager* ui = nullptr;
  ManagerEnamy* spawner = nullptr;
  SceneObject* point = nullptr;
  EnamyShoot* archer = nullptr;
  Handle<SceneObject> held;
};

TEST_F(EnemyDeath, TheFirstDeathCountsOnceFallsAsARagdollAndFreesThePoint) {
  SceneObject* head = archer->AllBody[0].get();
  ASSERT_NE(head, nullptr);
  archer->OnDie();
  // The second call must change nothing: neither the score nor the list of free points may grow
  // twice.
  archer->OnDie();
  EXPECT_EQ(ui->score, 1) << "one kill, however often it is called";
  EXPECT_TRUE(archer->isdie);
  // While alive the parts are moved by the figure; a dynamic body with its hinge enabled is what
  // lets them fall as a linked ragdoll.
  EXPECT_FALSE(head->getComponent<Rigidbody2D>()->isKinematic());
  EXPECT_TRUE(head->getComponent<HingeJoint2D>()->enabled());
  EXPECT_EQ(head->parent(), &archer->object());
  ASSERT_EQ(spawner->tranformEnamy.size(), 1u);
  EXPECT_EQ(spawner->tranformEnamy[0].get(), &point->transform());
  EXPECT_TRUE(spawner->enamyOnSceen.empty());

  const float headY = head->transform().position().y;
  // Long enough for the ground piece, which gets its body one second after the death.
  stepSeconds(1.5f);
  EXPECT_LT(head->transform().position().y, headY) << "the ragdoll falls";
  SceneObject* ground = archer->groud.get();
  ASSERT_NE(ground, nullptr);
  EXPECT_NE(ground->getComponent<Rigidbody2D>(), nullptr) << "the ground piece drops a second after the death";
}

TEST_F(EnemyDeath, TheCorpseGoesInThreeStages) {
  // checkdie counts the hits taken; four is the least that shows the effects when the body falls
  // apart.
  archer->checkdie = 4;
  archer->OnDie();
  SceneObject* sparks = archer->hpEffct[0].get();
  ASSERT_NE(sparks, nullptr);
  // The checks straddle each moment: 3.1 and 3.3 s around the falling apart at 3.2, then 12.1 and
  // 12.4 s around the removal at 12.2.
  stepSeconds(3.1f);
  EXPECT_TRUE(archer->AllBody[0]->getComponent<HingeJoint2D>()->enabled());
  stepSeconds(0.2f);
  EXPECT_FALSE(archer->AllBody[0]->getComponent<HingeJoint2D>()->enabled()) << "falls apart 3.2 s after death";
  EXPECT_TRUE(sparks->activeSelf()) << "four hits show the effects";
  stepSeconds(8.8f);
  EXPECT_TRUE(held);
  stepSeconds(0.3f);
  EXPECT_FALSE(held) << "gone 12.2 s after death";
}

TEST_F(EnemyDeath, DirectCallsHurryTheStages) {
  archer->OnDie();
  SceneObject* sparks = archer->hpEffct[0].get();
  // Three direct calls run all the stages without waiting: the first falls apart, the second
  // leaves the object in place, the third destroys it.
  archer->OndesTroid();
  EXPECT_FALSE(sparks->activeSelf()) << "fewer than four hits";
  archer->OndesTroid();
  EXPECT_TRUE(held);
  archer->OndesTroid();
  step();
  EXPECT_FALSE(held);
}

TEST_F(EnemyDeath, OnlyAnItemCarrierHidesItsMarker) {
  for (bool carrier : {false, true}) {
    SceneObject* o = instantiate(templateNamed("EnemyArcher"), Vec3(12, 0, 0), Quat(1, 0, 0, 0));
    step();
    auto* a = o->getComponent<EnamyShoot>();
    // The archer's start drew this at random, so it is set after the step. The marker is shown for
    // both cases, so that a hidden one can only be the work of OnDie.
    a->haveitem = carrier;
    SceneObject* marker = o->findChild("Canvas");
    marker->setActive(true);
    if (carrier) o->getComponent<Animator>()->setEnabled(true);
    a->OnDie();
    EXPECT_EQ(marker->activeSelf(), !carrier);
    EXPECT_FALSE(a->haveitem);
    EXPECT_FALSE(o->getComponent<Animator>()->enabled());
  }
}

}  // namespace
