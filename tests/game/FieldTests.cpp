// The shipped game scene over long play: what stays in the field and what goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <functional>
#include <string>

#include "GameFixture.h"
#include "engine/data/Loader.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/platform/Ads.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/ui/UISystem.h"
#include "game/enemies/BallLauncher.h"
#include "game/enemies/EnamyShoot.h"
#include "game/enemies/Enmayrun.h"
#include "game/enemies/ManagerEnamy.h"
#include "game/items/Manageritem.h"
#include "game/match/Uimanager.h"
#include "game/player/Controil.h"

using namespace engine;
using game::Controil;
using game::EnamyShoot;
using game::ManagerEnamy;
using game::Uimanager;

namespace {

// Every test here begins in a running match, since SetUp fails the test when startMatch does not
// report play.
class Field : public testing_support::GameFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(startMatch()); }
  size_t objects() { return engine().allObjects().size(); }
  // Matches the whole name, so an object whose name merely begins with the text is not counted.
  int named(const std::string& name) {
    int n = 0;
    for (SceneObject* o : engine().allObjects()) n += o->name() == name;
    return n;
  }
  void click(const std::string& path) {
    SceneObject* o = engine().findByPath(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(o->activeInHierarchy()) << path;
    tap(engine().system<UISystem>()->screenCenter(*o));
  }
  // Presses the close control of an advertisement card, if one is up.
  void closeAdvertisement() {
    // Looks at the preloading interstitial alone. With no service, no card or a hidden close
    // control it does nothing, which lets a polling loop call it on every pass.
    auto* ads = PreloadingInterstitialService::current();
    if (!ads) return;
    SceneObject* close = engine().findByPath(ads->object().path() + "/AdCard/Card/Close");
    if (close && close->activeInHierarchy()) tap(engine().system<UISystem>()->screenCenter(*close));
  }
  // An enemy arrow of the shipped template at `at`, its contact box armed as
  // an archer arms it, flying at `velocity`.
  SceneObject* enemyArrow(Vec3 at, Vec2 velocity) {
    SceneObject* arrow = instantiate(templateNamed("EnemyArrow"), at, Quat(1, 0, 0, 0));
    arrow->transform().lookRotation(Vec3(velocity.x, velocity.y, 0), Vec3(0, 1, 0));
    arrow->child(0)->getComponent<BoxCollider2D>()->setEnabled(true);
    auto* body = arrow->getComponent<Rigidbody2D>();
    body->setGravityScale(1);
    body->setVelocity(velocity);
    return arrow;
  }
  // Game time in frames of eight physics steps, the most one frame takes.
  void playFast(float seconds) {
    // Long waits get cheap this way: 5 s of game time is about 38 frames of 8/60 s. The former
    // frame time is put back afterwards, so a plain step() in the same test keeps its usual
    // length.
    const float dt = frameTime();
    setFrameTime(8.f / 60.f);
    stepSeconds(seconds);
    setFrameTime(dt);
  }
};

// The game-over panel left waiting: the enemies that came stand there, and
// nothing piles up. QUIVER_GAME_OVER_MINUTES sets how long it waits (3 by
// default; the figure that matters is 20).
TEST_F(Field, TheSceneStopsGrowingWhileTheGameOverPanelWaits) {
  const char* setting = std::getenv("QUIVER_GAME_OVER_MINUTES");
  // At least 2 minutes, because the first is the baseline and the growth is measured over the
  // remaining ones. Text that is not a number reads as 0 and so becomes 2; the default of 3 leaves
  // 120 s after the baseline.
  const float minutes = setting ? std::max(2.f, static_cast<float>(std::atof(setting))) : 3.f;
  // Up to 40 rounds of 5 s make the 200 s. Death is noticed between rounds only, so the baseline
  // minute can start a few seconds after it.
  for (int i = 0; i < 40 && !Controil::instance->isdie; ++i) playFast(5);
  ASSERT_TRUE(Controil::instance->isdie) << "the enemies won within 200 s";
  playFast(60);
  const size_t afterOneMinute = objects();
  playFast((minutes - 1) * 60);
  const size_t atTheEnd = objects();
  // The bound is relative to the baseline: with 200 objects after the first minute, up to 300
  // pass.
  EXPECT_LE(static_cast<double>(atTheEnd), 1.5 * static_cast<double>(afterOneMinute));
  std::cout << afterOneMinute << " objects a minute into game over, " << atTheEnd << " after " << minutes
            << " minutes\n";
}

// With a limit of 3, five arrows in the ground must lose numbers 0 and 1. The arrow in the archer
// stuck before all of them, so it would be the first to go if it counted towards the limit.
TEST_F(Field, OnlyTheMostRecentStuckArrowsStayButThoseInTheArcherStayWithIt) {
  ManagerEnamy::instance->keepStuckArrows = 3;
  Handle<SceneObject> inArcher(enemyArrow({-1.5f, -1.0f, 0}, {-12, 0}));
  playFast(1);
  ASSERT_NE(inArcher->parent(), nullptr) << "it stuck in the archer's body";
  std::vector<Handle<SceneObject>> inGround;
  for (int i = 0; i < 5; ++i) {
    // Fired one at a time at x = 0, 2, 4, 6 and 8, with half a second each to land, so the order
    // of sticking is the order in the vector.
    inGround.emplace_back(enemyArrow({2.f * static_cast<float>(i), 0, 0}, {-3, -8}));
    playFast(0.5f);
    ASSERT_TRUE(inGround.back()) << "arrow " << i << " stuck in the ground";
  }
  EXPECT_FALSE(inGround[0]);
  EXPECT_FALSE(inGround[1]) << "the oldest go first";
  EXPECT_TRUE(inGround[2]);
  EXPECT_TRUE(inGround[4]);
  EXPECT_TRUE(inArcher) << "an arrow in the archer shows its hit";
  // The arrow hangs below the archer in the hierarchy, so it must disappear together with the
  // replaced one.
  Uimanager::instance->replaceArcher();
  step();
  EXPECT_FALSE(inArcher) << "it goes with its archer";
}

// Things that leave the field below it or beyond its walls are gone.
TEST_F(Field, WhatLeavesTheFieldIsDestroyed) {
  // make is a function rather than a ready object, so each thing is created only when its turn
  // comes. seconds is the game time it gets to leave the field and be destroyed.
  struct Case {
    const char* what;
    std::function<SceneObject*()> make;
    float seconds;
  };
  Controil::instance->isdie = true;  // the archer out of the runners' way
  auto runner = [&] {
    SceneObject* o = instantiate(templateNamed("Runner"), engine().findByPath("RunnerStart")->transform().position(),
                                 Quat(1, 0, 0, 0));
    o->transform().setEulerAngles({0, -20, 0});
    return o;
  };
  const Case cases[] = {
      {"a runner never killed, past the left wall", runner, 40},
      {"a killed runner's axe, falling",
       [&] {
         SceneObject* o = runner();
         step();
         // The thing watched is the axe, not the runner that held it. The step before lets the
         // runner live one frame before it is killed.
         o->getComponent<game::Enmayrun>()->Ondie();
         return o->getComponent<game::Enmayrun>()->ax.get();
       },
       6},
      {"a kill-all pickup flying past the right wall",
       [&] {
         game::Manageritem::instance->ShowItemKillAll({20, 3});
         return engine().findWithTag("dieall");
       },
       12},
      {"a dead archer's nocked arrow, falling",
       [&] {
         SceneObject* archer = instantiate(templateNamed("EnemyArcher"), Vec3(10, 1, 0), Quat(1, 0, 0, 0));
         step();
         auto* shooter = archer->getComponent<EnamyShoot>();
         // Fetched before OnDie, so the case does not depend on what dying does to the archer's
         // own reference.
         SceneObject* arrow = shooter->archy.get();
         shooter->OnDie();
         return arrow;
       },
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A handle turns false once its object is destroyed, which a raw pointer could not show. The
    // check one step later keeps a thing that vanishes at once from passing as one that left the
    // field.
    Handle<SceneObject> thing(c.make());
    ASSERT_TRUE(thing);
    step();
    EXPECT_TRUE(thing) << "still in the field at first";
    playFast(c.seconds);
    EXPECT_FALSE(thing);
  }
}

TEST_F(Field, OnePointerMarkerAfterReplaysAndCharacterSwitches) {
  // Each round is a death, a wait for the play button of at most 200 polls of 0.2 s (40 s), and a
  // replay through that button. Advertisements are closed on every poll because a card may come up
  // while the panel is awaited.
  for (int i = 0; i < 50; ++i) {
    Controil::instance->OnDie();
    for (int f = 0; f < 200 && !Uimanager::instance->btnPlay->activeInHierarchy(); ++f) {
      closeAdvertisement();
      playFast(0.2f);
    }
    // Once more after the loop, as a card can appear during its last playFast; two frames then
    // pass before the button is clicked.
    closeAdvertisement();
    step(2);
    click("HUD/PaneLost/btnPlay");
    playFast(1.2f);
  }
  EXPECT_EQ(named("PointCheck"), 1);

  // The reload brings back the menu, where the character buttons are. Fifty round trips make 100
  // switches and end on the archer, and exactly one marker must remain: none fails as surely as
  // two.
  ASSERT_TRUE(loadScene("scene1").empty());
  step();
  for (int i = 0; i < 50; ++i) {
    click("HUD/Menu/CharacterChoice/Swordsman");
    step();
    click("HUD/Menu/CharacterChoice/Archer");
    step();
  }
  EXPECT_EQ(named("PointCheck"), 1);
}

}  // namespace
