#include <gtest/gtest.h>

#include "GameFixture.h"
#include "engine/anim/Animator.h"
#include "engine/data/Loader.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/store/PersistentStore.h"
#include "game/enemies/EnamyHandCheck.h"
#include "game/enemies/BallLauncher.h"
#include "game/match/Uimanager.h"
#include "game/menus/GameManager.h"
#include "game/player/Controil.h"

using namespace engine;
using game::BallLauncher;
using game::Controil;
using game::Uimanager;

namespace {

// The player's archer in the game scene, hit by enemy arrows and killed.
class ArcherDeath : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startMatch());
    archer = Controil::instance;
  }
  SceneObject* part(const char* name) {
    for (const auto& p : archer->AllBody)
      if (p && p->name() == name) return p.get();
    return nullptr;
  }
  // An enemy arrow loosed at `target` from 1.5 to its right, flying left.
  SceneObject* enemyArrowAt(SceneObject* target) { return enemyArrowAt(target->transform().position()); }
  SceneObject* enemyArrowAt(Vec3 at) {
    // Turned as a loosed arrow is: its flight axis, local +z, along -x.
    SceneObject* arrow =
        instantiate(templateNamed("EnemyArrow"), Vec3(at.x + 1.5f, at.y, 0), eulerToQuat(Vec3(0, -90, 0)));
    step();
    arrow->child(0)->getComponent<BoxCollider2D>()->setEnabled(true);
    auto* launcher = arrow->getComponent<BallLauncher>();
    launcher->setEnabled(true);
    launcher->inshow = true;
    auto* body = arrow->getComponent<Rigidbody2D>();
    body->setVelocity({-12, 0});
    return arrow;
  }
  float bar() { return Uimanager::instance->sliderHp->value(); }

  Controil* archer = nullptr;
};

TEST_F(ArcherDeath, TwoBodyHitsKillAndTheBarFollows) {
  SceneObject* torso = part("Torso");
  SceneObject* first = enemyArrowAt(torso);
  stepSeconds(0.3f);
  EXPECT_EQ(archer->checkDie, 50);
  EXPECT_FALSE(archer->isdie);
  EXPECT_EQ(first->parent(), torso) << "the arrow sticks in the part";
  EXPECT_FALSE(first->getComponent<BallLauncher>()->enabled());
  stepSeconds(1);  // a step a frame
  EXPECT_EQ(bar(), 50.f);
  enemyArrowAt(torso);
  stepSeconds(0.3f);
  EXPECT_EQ(archer->checkDie, 0);
  EXPECT_TRUE(archer->isdie);
  // The first arrow has then been stuck for over 6 s: 0.3 + 1 + 0.3 + 5 = 6.6 s, less its short
  // flight.
  stepSeconds(5);
  EXPECT_FALSE(first->child(0)->activeSelf()) << "the contact part is spent 5 s after sticking";
}

TEST_F(ArcherDeath, AHeadHitIsAlwaysFatalAndAddsTheKillsToTheCash) {
  PersistentStore::current().set("TotalCash", 10);
  Uimanager::instance->score = 7;
  enemyArrowAt(part("Head"));
  stepSeconds(0.3f);
  // The count is not held at zero: 100 less 150 for the head leaves -50, while the bar stops at 0.
  EXPECT_EQ(archer->checkDie, -50);
  EXPECT_TRUE(archer->isdie);
  EXPECT_EQ(PersistentStore::current().get("TotalCash"), 17);
  stepSeconds(1);
  EXPECT_EQ(bar(), 0.f) << "-50 and -100 from a full bar";
  EXPECT_FALSE(Uimanager::instance->txtScore->object().activeSelf()) << "game over has begun";
  EXPECT_FALSE(part("Torso")->getComponent<Rigidbody2D>()->isKinematic()) << "a ragdoll";
  EXPECT_EQ(part("Torso")->parent(), &archer->object());
}

// The rig is flattened at death, so the animator's tracks no longer find their
// parts by path: the parts fall as a ragdoll, and that is no fault of the
// animation's data to warn about.
TEST_F(ArcherDeath, TheFallenArchersAnimatorWarnsOfNoMissingPart) {
  // Pressed and held: the draw's state, whose tracks have found their parts.
  pointerDown(Vec2(300, 300));
  stepSeconds(0.5f);
  enemyArrowAt(part("Head"));
  stepSeconds(0.3f);
  ASSERT_TRUE(archer->isdie);
  pointerUp();
  archer->jumpBtn();  // a pose whose legs are now loose
  stepSeconds(4);
  for (const LogLine& line : Log::lines())
    EXPECT_EQ(line.text.find("Animator on"), std::string::npos) << line.text;
}

TEST_F(ArcherDeath, TheRagdollGoesWithTheArcher) {
  archer->OnDie();
  archer->OnDie();
  stepSeconds(1);
  // Handles turn empty when their object is destroyed, where raw pointers would dangle after the
  // step below.
  Handle<SceneObject> bow(archer->cung.get()), arrow(archer->arrchy.get()), head(part("Head"));
  ASSERT_TRUE(bow && arrow && head);
  engine().destroy(&archer->object());
  step();
  EXPECT_FALSE(bow);
  EXPECT_FALSE(arrow);
  EXPECT_FALSE(head);
}

TEST_F(ArcherDeath, PosesLastASecondFromTheFirstPress) {
  auto* poses = archer->object().getComponent<Animator>();
  archer->jumpBtn();
  EXPECT_TRUE(logged("******"));
  stepSeconds(0.5f);
  archer->sitBtn();
  EXPECT_TRUE(poses->GetBool("Jump") && poses->GetBool("Sit"));
  // This is 1.05 s after the jump but only 0.55 s after the sit, so both flags being clear shows
  // that the first press's timer ends both poses.
  stepSeconds(0.55f);
  EXPECT_FALSE(poses->GetBool("Jump"));
  EXPECT_FALSE(poses->GetBool("Sit"));
}

// The pose buttons move the body and its colliders: an arrow loosed at where
// a part of the standing archer was passes a crouch or a jump pressed in time.
TEST_F(ArcherDeath, AWellTimedPoseMakesAnArrowAimedAtTheStandingArcherMiss) {
  struct Case {
    const char* button;  // none: standing still
    const char* aimedAt;
    float wait;          // from the press to the arrow's release
    bool hit;
  } cases[] = {
      {nullptr, "Head", 0.3f, true},         {"HUD/Poses/btnSit", "Head", 0.3f, false},
      {nullptr, "Torso", 0.4f, true},        {"HUD/Poses/btnJump", "Torso", 0.4f, false},
      {"HUD/Poses/btnJump", "Head", 0.4f, false}, {"HUD/Poses/btnJump", "LegFront", 0.4f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button ? c.button : "standing") + " against an arrow at the " + c.aimedAt);
    ASSERT_TRUE(startMatch());
    ASSERT_TRUE(closeAds());  // the interstitial of a second start
    archer = Controil::instance;
    game::GameManager::instance->enableAfterPlayBtn();
    step();
    SceneObject* target = part(c.aimedAt);
    // The part's middle, where the standing archer has it.
    const BoxCollider2D* box = target->getComponent<BoxCollider2D>();
    const Vec3 aim = target->transform().worldMatrix() * Vec4(box->offset.x, box->offset.y, 0, 1);
    if (c.button) click(c.button);
    stepSeconds(c.wait);
    SceneObject* arrow = enemyArrowAt(aim);
    stepSeconds(0.4f);
    EXPECT_EQ(archer->checkDie < 100, c.hit) << "hit points " << archer->checkDie;
    EXPECT_EQ(arrow->parent() != nullptr, c.hit) << "stuck in a part, or flown on";
  }
}

TEST(EnemyHand, TurnsSolidOnceItClearsTheBody) {
  struct Case {
    const char* leaving;
    bool solid;
  } cases[] = {{"Body", true}, {"Torso", false}};
  for (const Case& c : cases) {
    Engine e;
    SceneObject* hand = e.createObject("Hand");
    auto* box = hand->addComponent<BoxCollider2D>();
    box->setTrigger(true);
    auto* check = hand->addComponent<game::EnamyHandCheck>();
    SceneObject* other = e.createObject(c.leaving);
    check->onTriggerExit2D(*other->addComponent<BoxCollider2D>());
    EXPECT_EQ(!box->isTrigger(), c.solid) << c.leaving;
  }
}

}  // namespace
