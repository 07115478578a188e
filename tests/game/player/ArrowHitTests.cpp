/*
 * Shoots player arrows at an enemy archer built from the game's template and checks the hit count,
 * the death, the score and what becomes of the arrow. No match or bow is involved: the fixture
 * supplies a camera, a HUD and one enemy, and shootAt launches an arrow by setting its body and
 * its inshot flag directly. The tests then step until the contact has happened and read the enemy,
 * the arrow and the struck part.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GameFixture.h"
#include "engine/data/Loader.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/enemies/EnamyShoot.h"
#include "game/match/Uimanager.h"
#include "game/player/AchyCollision.h"
#include "game/player/Arrow.h"

using namespace engine;
using game::Arrow;
using game::EnamyShoot;
using game::Uimanager;

namespace {

// Player arrows from the game's template flown straight into an enemy archer
// from the game's template, its feet at (9, -1).
class ArrowHits : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    makeCamera();
    ui = engine().createObject("HUD")->addComponent<Uimanager>();
    SceneObject* o = instantiate(templateNamed("EnemyArcher"), Vec3(9, -1, 0), Quat(1, 0, 0, 0));
    enemy = o->getComponent<EnamyShoot>();
    step();
  }
  // The Figure child must exist, since the second search goes through the first result unchecked.
  SceneObject* part(const char* name) { return enemy->object().findChild("Figure")->findChild(name); }

  // An arrow 1.5 to the left of `target`'s centre flying right at 12 units a second.
  SceneObject* shootAt(SceneObject* target, Vec2 velocity = {12, 0}) {
    const Vec3 at = target->transform().position();
    SceneObject* arrow = instantiate(templateNamed("Arrow"), Vec3(at.x - 1.5f, at.y, 0), Quat(1, 0, 0, 0));
    auto* body = Rigidbody2D::ensureOn(*arrow);
    // Without gravity the arrow holds its line and speed, so it covers 1.5 units in at most 0.125
    // s and the knock can be compared with the launch velocity.
    body->setGravityScale(0);
    body->setVelocity(velocity);
    arrow->getComponent<Arrow>()->inshot = true;
    return arrow;
  }
  static SceneObject* marker(SceneObject* arrow) { return arrow->child(0)->child(0); }

  Uimanager* ui = nullptr;
  EnamyShoot* enemy = nullptr;
};

TEST_F(ArrowHits, AFirstBodyHitWoundsAndTheArrowSticksUntilItGoes) {
  SceneObject* torso = part("Torso");
  SceneObject* arrow = shootAt(torso);
  Handle<SceneObject> flying(arrow);
  stepSeconds(0.2f);
  EXPECT_EQ(enemy->checkdie, 1);
  EXPECT_FALSE(enemy->isdie);
  EXPECT_EQ(arrow->parent(), torso) << "the arrow moves with the part";
  EXPECT_EQ(arrow->getComponent<Rigidbody2D>(), nullptr);
  EXPECT_FALSE(arrow->getComponent<Arrow>()->inshot);
  EXPECT_TRUE(marker(arrow)->activeSelf());
  EXPECT_FALSE(arrow->child(0)->getComponent<BoxCollider2D>()->enabled());
  // The hit came no later than about 0.125 s and 3.2 s have now run, just past the 3 s the arrow
  // may stay.
  stepSeconds(3);
  EXPECT_FALSE(flying) << "gone 3 s after the hit";
}

TEST_F(ArrowHits, AHeadShotKillsAtOnceWithTheMarkerForTwoSeconds) {
  SceneObject* head = part("H");
  shootAt(head);
  // Stepping frame by frame, 30 at most, stops right at the kill; a fixed wait would let the
  // thrown head move on before its velocity is read.
  for (int i = 0; i < 30 && !enemy->isdie; ++i) step();
  ASSERT_TRUE(enemy->isdie);
  step();  // the knock lands in the next frame
  const Vec2 thrown = head->getComponent<Rigidbody2D>()->velocity();
  EXPECT_NEAR(thrown.x, 12, 1e-3f) << "the head is knocked at the arrow's speed";
  EXPECT_NEAR(thrown.y, 0, 1e-3f);
  EXPECT_EQ(ui->score, 1);
  auto marks = [&] {
    int n = 0;
    for (auto* o : engine().allObjects()) n += o->name() == "HeadShot";
    return n;
  };
  EXPECT_EQ(marks(), 1);
  stepSeconds(2);
  EXPECT_EQ(marks(), 0);
}

TEST_F(ArrowHits, TheSecondBodyHitKillsAndThrowsThePartUpward) {
  SceneObject* torso = part("Torso");
  shootAt(torso);
  stepSeconds(0.2f);
  // Falling at 3 units a second, the arrow drops 0.375 at most on its way, so it still meets the
  // torso it was aimed at level with its centre.
  shootAt(torso, {12, -3});
  for (int i = 0; i < 30 && enemy->checkdie < 2; ++i) step();
  ASSERT_EQ(enemy->checkdie, 2);
  step();  // the knock lands in the next frame
  const Vec2 thrown = torso->getComponent<Rigidbody2D>()->velocity();
  EXPECT_NEAR(thrown.x, 12, 1e-3f);
  EXPECT_NEAR(thrown.y, 3, 1e-3f) << "upward though the arrow came down: (-3)^2 / 3";
  EXPECT_TRUE(enemy->isdie);
  EXPECT_EQ(ui->score, 1);
}

TEST_F(ArrowHits, AFourthHitHurriesTheCorpse) {
  SceneObject* torso = part("Torso");
  // The count is set by hand, so a single arrow is the fourth hit on an enemy that is already
  // dead.
  enemy->checkdie = 3;
  enemy->OnDie();
  shootAt(torso);
  stepSeconds(0.2f);
  EXPECT_EQ(enemy->checkdie, 4);
  EXPECT_TRUE(enemy->hpEffct[0]->activeSelf()) << "the first corpse stage came at once, with four hits";
}

TEST_F(ArrowHits, ArrowsStickInWallsAndGlanceOffShields) {
  SceneObject* wall = engine().createObject("Wall");
  wall->setTag("tuong");
  // Five units up and nine to the left, the wall is well clear of the enemy, so the arrow can meet
  // nothing but the wall.
  wall->transform().setPosition({0, 5, 0});
  wall->addComponent<BoxCollider2D>()->size = {0.5f, 3};
  step();
  SceneObject* stuck = shootAt(wall);
  Handle<SceneObject> stuckHandle(stuck);
  stepSeconds(0.2f);
  EXPECT_EQ(stuck->getComponent<Rigidbody2D>(), nullptr);
  EXPECT_FALSE(stuck->getComponent<Arrow>()->inshot);
  EXPECT_TRUE(stuck->child(0)->getComponent<BoxCollider2D>()->enabled()) << "a wall leaves the contact box on";

  enemy->offShield();
  step();
  SceneObject* glancing = shootAt(enemy->shield.get());
  Handle<SceneObject> glancingHandle(glancing);
  stepSeconds(0.1f);
  // The raw pointer may be used only while the handle still holds, so this check has to come
  // before the next lines.
  ASSERT_TRUE(glancingHandle);
  EXPECT_NE(glancing->getComponent<Rigidbody2D>(), nullptr) << "it flies on";
  EXPECT_FALSE(glancing->getComponent<Arrow>()->inshot);
  stepSeconds(3);
  EXPECT_FALSE(stuckHandle);
  EXPECT_FALSE(glancingHandle);
}

}  // namespace
