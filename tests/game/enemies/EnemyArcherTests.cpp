/*
 * Checks the enemy archers' shooting cycle and the spawner that brings them in. The EnemyArcher
 * fixture copies archers from the template and follows the cycle through GetShot, which is set
 * while the bow is drawn, and through inshow on the loosed arrows. Spawner builds on it with a
 * ManagerEnamy, its points and a Uimanager, whose isPlay and score steer the spawning. Everything
 * runs on simulated time in frames of 0.02 s, so waits are set a little before or after the moment
 * under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GameFixture.h"
#include "engine/anim/Animator.h"
#include "engine/data/Loader.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/enemies/BallLauncher.h"
#include "game/enemies/EnamyShoot.h"
#include "game/enemies/ManagerEnamy.h"
#include "game/match/Uimanager.h"

using namespace engine;
using game::BallLauncher;
using game::EnamyShoot;
using game::ManagerEnamy;
using game::Uimanager;

namespace {

// Enemy archers copied from the game's template, and the arrows they loose.
class EnemyArcher : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    makeCamera();
    setFrameTime(0.02f);
  }
  // Returns null if the template gives no object. The archer has not started yet on return: step
  // once before reading what its start decides, such as haveitem or the hidden shield.
  EnamyShoot* spawn(Vec3 at = {9, -1, 0}) {
    SceneObject* o = instantiate(templateNamed("EnemyArcher"), at, Quat(1, 0, 0, 0));
    return o ? o->getComponent<EnamyShoot>() : nullptr;
  }
  // Launched arrows: those with a launcher that is flying.
  static int flying(Engine& e) {
    // The nocked arrow has a launcher too, but inshow is false until it is launched, so it is not
    // counted.
    int n = 0;
    for (auto* l : e.findComponents<BallLauncher>())
      if (l->inshow) ++n;
    return n;
  }
  // Steps until `archer` starts drawing; the time it took.
  float untilDrawing(EnamyShoot* archer, float limit = 5) {
    // Reaching the limit is not reported as a failure; the caller sees it as a time of about
    // limit, with GetShot still false.
    float t = 0;
    while (!archer->GetShot && t < limit) step(), t += frameTime();
    return t;
  }
};

TEST_F(EnemyArcher, AimsEveryThreeSecondsAndLoosesASecondAfterEachAim) {
  engine().random().seed(21);
  EnamyShoot* archer = spawn();
  ASSERT_NE(archer, nullptr);
  step();
  EXPECT_FALSE(archer->shield->activeSelf()) << "the shield is hidden at start";
  const float first = untilDrawing(archer);
  // The first aim falls at a random moment from 1 to 3 s; the margin allows for one frame of 0.02
  // s and rounding.
  EXPECT_GE(first, 1.f - 0.03f);
  EXPECT_LE(first, 3.f + 0.03f);
  // Kept from before the shot, because archy points to the next arrow as soon as this one is
  // loosed.
  SceneObject* arrow = archer->archy.get();
  ASSERT_NE(arrow, nullptr);
  const Vec3 nocked = arrow->transform().localPosition();
  stepSeconds(0.5f);
  EXPECT_GT(arrow->transform().localPosition().x, nocked.x) << "the arrow goes back with the string";
  EXPECT_EQ(flying(engine()), 0);
  // Together with the half second above this makes 1.04 s, two frames past the second the draw
  // lasts.
  stepSeconds(0.54f);
  EXPECT_FALSE(archer->GetShot);
  EXPECT_EQ(flying(engine()), 1) << "loosed a second after the aim";
  EXPECT_EQ(arrow->parent(), nullptr);
  EXPECT_NE(archer->archy.get(), arrow) << "a new arrow is nocked";
  // The next aim comes three seconds after the first.
  stepSeconds(1.9f);
  EXPECT_FALSE(archer->GetShot);
  const float next = untilDrawing(archer, 1);
  // 2.94 s have passed since the first aim, so the next should come after about 0.06 s more.
  EXPECT_NEAR(0.5f + 0.54f + 1.9f + next, 3.f, 0.1f);
}

TEST_F(EnemyArcher, ADeadArcherNeverLoosesTheArrowItDraws) {
  EnamyShoot* archer = spawn();
  step();
  untilDrawing(archer);
  archer->isdie = true;
  // Covers both the loosing due a second after the aim and the next aim at three seconds.
  stepSeconds(4);
  EXPECT_EQ(flying(engine()), 0);
}

TEST_F(EnemyArcher, TheArmTurnsAtItsRateTowardsTheRawAimAndNeverWithRateZero) {
  EnamyShoot* archer = spawn();
  step();
  // At rate 0 the arm must stay where it is, while the aim angle is still worked out and the arrow
  // still flies. This separates the arm's picture from the shot itself.
  archer->recoveryRate = 0;
  untilDrawing(archer);
  stepSeconds(0.5f);
  EXPECT_EQ(archer->currStrength, 0.f);
  EXPECT_LE(archer->maxStrength, 0.f) << "aim points lie to the left: the raw angle minus 180";
  // A raw angle between -180 and 180, less 180, lies between -360 and 0.
  EXPECT_GE(archer->maxStrength, -360.f);
  stepSeconds(0.6f);
  EXPECT_EQ(flying(engine()), 1) << "the arrow flies its arc all the same";

  archer->recoveryRate = 90;
  // The turn is measured from zero, and the angle is read only after the new draw has chosen its
  // target.
  archer->currStrength = 0;
  untilDrawing(archer);
  const float target = archer->maxStrength;
  step(5);  // 0.1 s at 90 degrees a second
  // 5 frames of 0.02 s at 90 degrees a second make 9 degrees, or less if the target angle is
  // nearer than that.
  EXPECT_NEAR(std::fabs(archer->currStrength), std::min(9.f, std::fabs(target)), 0.5f);
  // currStrength can be negative, so it is wrapped before it is compared with the transform's
  // Euler angle.
  EXPECT_NEAR(archer->parent->transform().localEulerAngles().z, wrapDegrees(archer->currStrength), 1e-2f);
}

TEST_F(EnemyArcher, AboutOneInSixCarriesTheItem) {
  engine().random().seed(5);
  int carriers = 0;
  const int archers = 300;
  for (int i = 0; i < archers; ++i) {
    EnamyShoot* archer = spawn();
    step();
    if (archer->haveitem) {
      ++carriers;
      EXPECT_TRUE(archer->object().getComponent<Animator>()->enabled());
    }
    engine().destroy(&archer->object());
  }
  // The expected number is 50 of 300; the margin accepts roughly 32 to 68.
  EXPECT_NEAR(carriers / static_cast<double>(archers), 1 / 6.0, 0.06);
}

TEST_F(EnemyArcher, TheShieldShowsForThreeSeconds) {
  EnamyShoot* archer = spawn();
  step();
  archer->offShield();
  EXPECT_TRUE(archer->shield->activeSelf());
  stepSeconds(3.1f);
  EXPECT_FALSE(archer->shield->activeSelf());
}

// The spawner with its points, and a match controller whose play can start.
class Spawner : public EnemyArcher {
 protected:
  // The points are children of the spawner and exist before endBuild, because the spawner takes
  // its children as free points when it starts. The runner's start stays outside, or it would
  // become a seventh point. The six points stand at x = 6 to 13.5.
  void SetUp() override {
    EnemyArcher::SetUp();
    ui = engine().createObject("HUD")->addComponent<Uimanager>();
    engine().beginBuild();
    SceneObject* o = engine().createObject("Spawner");
    for (int i = 0; i < 6; ++i)
      engine().createObject("Spawn" + std::to_string(i), o)->transform().setPosition({6.f + 1.5f * i, 0, 0});
    runnerAt = engine().createObject("RunnerStart");
    runnerAt->transform().setPosition({16, -2, 0});
    spawner = o->addComponent<ManagerEnamy>();
    spawner->enamy = templateNamed("EnemyArcher");
    spawner->enamyMove = templateNamed("Arrow");  // any template stands for the runner here
    spawner->enamyMovePosition = runnerAt;
    engine().endBuild();
    step();
  }
  size_t archers() { return engine().findComponents<EnamyShoot>().size(); }

  Uimanager* ui = nullptr;
  ManagerEnamy* spawner = nullptr;
  SceneObject* runnerAt = nullptr;
};

TEST_F(Spawner, NoArcherBeforeTenSecondsNorBeforePlay) {
  EXPECT_TRUE(logged("dfđfg"));
  ASSERT_EQ(spawner->tranformEnamy.size(), 6u);
  stepSeconds(9.9f);
  // Play starts just before the first wake, so the archer at 10 s shows that the delay counts from
  // the scene's start and not from the start of play.
  ui->isPlay = true;
  EXPECT_EQ(archers(), 0u);
  stepSeconds(0.2f);
  EXPECT_EQ(archers(), 1u);
  // A used point leaves the free list, so two living archers cannot stand on the same one.
  EXPECT_EQ(spawner->tranformEnamy.size(), 5u);
  EnamyShoot* first = engine().findComponents<EnamyShoot>()[0];
  EXPECT_EQ(first->instantiatePositon->position(), first->object().transform().position());
}

TEST_F(Spawner, TheCapAdmitsOneMoreThanItsValue) {
  ui->isPlay = true;
  // Far more wakes than archers: the first at 10 s, then one every 2 s. One free point is left at
  // the end, so it is the cap that stops the spawning and not a lack of room.
  stepSeconds(10 + 2 * 8);
  EXPECT_EQ(archers(), 5u);
  EXPECT_EQ(spawner->enamyOnSceen.size(), 5u);
  EXPECT_EQ(spawner->tranformEnamy.size(), 1u);
}

TEST_F(Spawner, ThePeriodShortensWithTheScoreDownToOneSecond) {
  // The period is 2 - 0.05 * score, never below 1: a score of 7 gives 1.65, 20 just reaches the
  // floor and 500 stays on it.
  struct Case {
    int score;
    float period;
  } cases[] = {{0, 2}, {7, 1.65f}, {10, 1.5f}, {20, 1}, {500, 1}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(spawner->periodAt(c.score), c.period) << c.score;
}

TEST_F(Spawner, EveryTenthArcherBringsARunnerAndReplayStartsTheCountAgain) {
  ui->isPlay = true;
  // The raised cap and the twenty extra points keep either limit from stopping the count before
  // the tenth archer.
  spawner->enamySceen = 100;
  for (int i = 0; i < 20; ++i) {
    SceneObject* extra = engine().createObject("Extra" + std::to_string(i), &spawner->object());
    extra->transform().setPosition({20.f + i, 5, 0});
    // The spawner collected its children at its start, so points made later must be added to the
    // list by hand.
    spawner->tranformEnamy.emplace_back(extra);
  }
  auto runners = [&] {
    size_t n = 0;
    // The runner is told from the archers' arrows by three things: its template's name, having no
    // parent, and the exact x of RunnerStart.
    for (auto* o : engine().allObjects())
      if (o->name() == "Arrow" && o->parent() == nullptr && o->transform().position().x == 16.f) ++n;
    return n;
  };
  // Wakes at 10, 12 and so on up to 26 s make nine archers; the score stays 0, so the period stays
  // at 2 s. The tenth comes at 28 s.
  stepSeconds(10 + 2 * 8.5f);  // nine archers
  EXPECT_EQ(runners(), 0u);
  stepSeconds(2);
  EXPECT_EQ(archers(), 10u);
  EXPECT_EQ(runners(), 1u);

  for (auto* a : engine().findComponents<EnamyShoot>()) engine().destroy(&a->object());
  spawner->OnRePlay();
  EXPECT_EQ(spawner->enamyOnSceen.size(), 0u);
  // After a replay all children are free points again, the extra ones included.
  EXPECT_EQ(spawner->tranformEnamy.size(), spawner->object().childCount());
  stepSeconds(17);  // at most nine wakes
  EXPECT_EQ(runners(), 1u) << "nine more archers after the replay bring none";
}

}  // namespace
