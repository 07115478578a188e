/*
 * Checks the running enemy in the real game scene: its halt at the archer, the damage that kills
 * it and the harm its charge does. Runners are copied from the template, and the hits are
 * delivered by calling the arrow's trigger handler directly, so no test depends on an arrow really
 * meeting a moving target. The score and the archer are shared through Uimanager and Controil, so
 * kills are counted from the value at the start.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GameFixture.h"
#include "engine/data/Loader.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/enemies/Enmayrun.h"
#include "game/match/Uimanager.h"
#include "game/player/AchyCollision.h"
#include "game/player/Controil.h"

using namespace engine;
using game::Controil;
using game::Enmayrun;
using game::Uimanager;

namespace {

// A runner from the game's template in the game scene, turned as the spawner turns it.
class Runner : public testing_support::GameFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(startMatch()); }
  Enmayrun* runAt(float x) {
    SceneObject* o = instantiate(templateNamed("Runner"), Vec3(x, -2.2f, 0), Quat(1, 0, 0, 0));
    o->transform().setEulerAngles({0, -20, 0});
    step();
    return o->getComponent<Enmayrun>();
  }
  // A player arrow's contact part meeting a runner's part named `partName`.
  void hit(Enmayrun* runner, const char* partName, bool strong = false) {
    SceneObject* arrow = instantiate(templateNamed("Arrow"), Vec3(0, 5, 0), Quat(1, 0, 0, 0));
    Rigidbody2D::ensureOn(*arrow)->setGravityScale(0);
    auto* contact = arrow->child(0)->getComponent<game::AchyCollision>();
    contact->dieAll = strong;
    step();
    SceneObject* part = runner->object().findChild("Figure")->findChild(partName);
    contact->onTriggerEnter2D(*part->getComponent<Collider2D>());
  }
};

TEST_F(Runner, StandsAtTheArcherForFourSecondsThenRunsOn) {
  Controil::instance->isdie = true;  // keep the archer out of the way of the charge
  Enmayrun* runner = runAt(-2);
  stepSeconds(1);
  const float standing = runner->object().transform().position().x;
  // The halt is near x = -3.6; the margins allow for the stopping distance and one frame's
  // overshoot.
  EXPECT_LE(standing, -3.6f + 0.1f + 0.05f);
  stepSeconds(3.5f);
  // Exactly equal, because a standing runner does not move at all. The four seconds began within
  // the first second, so 4.5 s is still inside them and 5.5 s is past them.
  EXPECT_EQ(runner->object().transform().position().x, standing);
  stepSeconds(1);
  EXPECT_LT(runner->object().transform().position().x, standing - 1) << "on past the archer";
}

TEST_F(Runner, DiesWhenItsDamageReachesItsHitPoints) {
  // Each list is just enough to kill: body and leg hits need three, a hit on the part "dead" needs
  // one more, and a dieAll arrow kills at once. The check before each hit shows that one fewer is
  // not enough.
  struct Case {
    std::vector<const char*> parts;
    bool strong;
  } cases[] = {{{"Torso", "LegFront", "Torso"}, false}, {{"dead", "Torso"}, false}, {{"Torso"}, true}};
  int kills = Uimanager::instance->score;
  for (const Case& c : cases) {
    Enmayrun* runner = runAt(30);
    // The runner is destroyed at the end, and only a handle can be asked about that afterwards.
    Handle<SceneObject> held(&runner->object());
    for (size_t i = 0; i < c.parts.size(); ++i) {
      EXPECT_FALSE(runner->dead());
      hit(runner, c.parts[i], c.strong);
    }
    EXPECT_TRUE(runner->dead());
    EXPECT_EQ(runner->speed, 0.f);
    EXPECT_EQ(Uimanager::instance->score, ++kills);
    // Must come before the wait, while the fallen runner still exists.
    hit(runner, "Torso");
    EXPECT_EQ(Uimanager::instance->score, kills) << "one kill however many arrows follow";
    stepSeconds(2.2f);
    EXPECT_FALSE(held) << "falls out and is gone";
  }
}

TEST_F(Runner, ItsChargeKillsTheArcher) {
  runAt(-1);
  stepSeconds(3);
  EXPECT_TRUE(logged("DDDD"));
  EXPECT_LE(Controil::instance->checkDie, 0);
  EXPECT_TRUE(Controil::instance->isdie);
}

}  // namespace
