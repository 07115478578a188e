/*
 * Checks how pointer input becomes a shot, and how stored cosmetic choices become sprites. The
 * shooting tests use a small archer built by hand: they queue presses, moves and releases, step
 * frames so the archer reacts, then read back the arm angle, the string offset and the arrow's
 * velocity. The archer's arrow reference passes to a new arrow about a tenth of a second after a
 * shot, so a test that follows a shot arrow takes its pointer before the release. The cosmetic
 * tests instead write the choices to the store, instantiate an archer template and look up the
 * sprites on its parts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GameFixture.h"
#include "engine/data/Loader.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/store/PersistentStore.h"
#include "game/match/Uimanager.h"
#include "game/player/Arrow.h"
#include "game/player/Controil.h"

using namespace engine;
using game::Arrow;
using game::Controil;
using game::Uimanager;

namespace {

// An archer whose bow arm sits at the world origin with its target one unit
// ahead, so a shot's velocity is (cos a, sin a) times the speed factor.
class Aiming : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    makeCamera();
    SceneObject* hud = engine().createObject("HUD");
    ui = hud->addComponent<Uimanager>();

    // All the references are assigned before endBuild and the first step, so the archer never runs
    // a frame with one of them unset.
    engine().beginBuild();
    SceneObject* archer = engine().createObject("Archer");
    SceneObject* arm = engine().createObject("parent", archer);
    SceneObject* ahead = engine().createObject("taget", arm);
    ahead->transform().setLocalPosition({1, 0, 0});
    SceneObject* holder = engine().createObject("parenachy", arm);
    // A quarter turn about y lays local +z along the arm's +x. The arrow's z offset of 0.385
    // therefore puts it ahead of the arm, and a negative z on the string's object under the nock
    // means drawn back.
    holder->transform().setLocalEulerAngles({0, 90, 0});
    SceneObject* nock = engine().createObject("nock", arm);
    nock->transform().setLocalEulerAngles({0, 90, 0});
    SceneObject* draw = engine().createObject("ob", nock);
    SceneObject* marker = engine().createObject("PointCheck", archer);
    SceneObject* first = engine().createObject("Arrow", holder);
    first->transform().setLocalPosition({0, 0, 0.385f});
    first->addComponent<Arrow>();

    archerControl = archer->addComponent<Controil>();
    archerControl->parent = arm;
    archerControl->taget = ahead;
    archerControl->parenachy = holder;
    archerControl->ob = draw;
    archerControl->PointCheck = marker;
    archerControl->arrchy = first;
    archerControl->arrchypreabfab = templateNamed("Arrow");
    engine().endBuild();
    step();
    // Without this the archer ignores presses, so every test here starts with play already on.
    ui->isPlay = true;
  }

  // Press at `from`, one frame, pointer at `to`, one frame, release, one frame.
  void drag(Vec2 from, Vec2 to) {
    // Press, move and release each get their own frame, so the archer sees the pointer held at the
    // new place before it is let go. Tests of events sharing a frame queue them by hand instead.
    pointerDown(from);
    step();
    pointerMove(to);
    step();
    pointerUp();
    step();
  }
  Vec2 arrowVelocity(SceneObject* arrow) {
    auto* body = arrow->getComponent<Rigidbody2D>();
    // An arrow with no body counts as standing still, so a zero result means "not shot" whether or
    // not the body exists yet.
    return body ? body->velocity() : Vec2(0, 0);
  }
  float armAngle() { return archerControl->parent->localEulerAngles().z; }
  float drawOffset() { return archerControl->ob->localPosition().z; }
  SceneObject* nocked() { return archerControl->arrchy.get(); }
  size_t arrowCount() { return engine().findComponents<Arrow>().size(); }

  Uimanager* ui = nullptr;
  Controil* archerControl = nullptr;
};

// The angle is that of to minus from, so (2, 2) to (1, 1) is the direction (-1, -1), or -135
// degrees. Straight left must come out as +180, not -180, and two equal points must give 0 rather
// than NaN.
TEST(AngleBetweenVector2, SignedDegreesOfTheDirection) {
  struct Case {
    Vec2 from, to;
    float degrees;
  } cases[] = {
      {{0, 0}, {1, 0}, 0},     {{0, 0}, {0, 1}, 90},      {{0, 0}, {-1, 0}, 180},
      {{0, 0}, {0, -1}, -90},  {{2, 2}, {1, 1}, -135},    {{0, 0}, {0, 0}, 0},  // no direction
  };
  for (const Case& c : cases) {
    const float a = Controil::AngleBetweenVector2(c.from, c.to);
    EXPECT_FALSE(std::isnan(a));
    EXPECT_NEAR(a, c.degrees, 1e-3f) << c.to.x << "," << c.to.y;
  }
}

TEST_F(Aiming, TheRightSixthOfTheScreenNeverAims) {
  struct Case {
    float pressX, releaseX;
    bool shoots;
  } cases[] = {{1599, 1599, true}, {1600, 1600, false},
               // A press there never draws the bow, so its release shoots nothing.
               {1700, 1000, false}};
  // Neither the press nor the release may reach x = 1600: 1599 is the last column that shoots.
  for (const Case& c : cases) {
    SceneObject* arrow = nocked();
    pointerDown({c.pressX, 540});
    step();
    pointerMove({c.releaseX, 540});
    pointerUp();
    step();
    EXPECT_EQ(arrowVelocity(arrow) != Vec2(0, 0), c.shoots) << c.pressX << " -> " << c.releaseX;
    // Time for the next arrow to be nocked. Otherwise the following case would pick up the arrow
    // already flying and read its speed as a new shot.
    stepSeconds(0.3f);
  }
}

// The factor is four times the drag in world units, held between 1 and 11: 0.1 gives 0.4, raised
// to 1; 2 gives 8; 2.75 gives exactly 11; 5 gives 20, cut to 11.
TEST_F(Aiming, DragLengthSetsTheSpeedFactor) {
  struct Case {
    float units, factor;
  } cases[] = {{0.1f, 1}, {2, 8}, {2.75f, 11}, {5, 11}};
  for (const Case& c : cases) {
    const Vec2 press = pixelOf({3, 0});
    // One world unit is 108 pixels here, so a drag of 2 units ends 216 pixels left of the press.
    drag(press, press - Vec2(c.units * 108, 0));
    EXPECT_NEAR(archerControl->speed, c.factor, 1e-3f) << c.units << " units";
    stepSeconds(0.3f);
  }
}

TEST_F(Aiming, DrawFollowsTheDragUpToItsCapAndTheBowPointsAway) {
  const Vec2 press = pixelOf({5, 2});
  pointerDown(press);
  step();
  pointerMove(pixelOf({-1, 2}));  // six units straight back
  step();
  EXPECT_NEAR(drawOffset(), -0.2f, 1e-3f);
  EXPECT_NEAR(armAngle(), 0, 1e-3f);

  // Six units drew the string 0.2, so at the same rate 12.5 units would draw about 0.417, just
  // past the cap of 0.4. The drag points 0.5 radians below straight back, which should raise the
  // arm by 0.5 radians, about 28.6 degrees.
  pointerMove(pixelOf({5 - 12.5f * std::cos(0.5f), 2 - 12.5f * std::sin(0.5f)}));  // back and down
  step();
  EXPECT_NEAR(drawOffset(), -0.4f, 1e-4f) << "the draw stops at 0.4";
  EXPECT_NEAR(armAngle(), 0.5f * kRad2Deg, 1e-2f) << "the bow points up, away from the pointer";

  SceneObject* arrow = nocked();
  pointerUp();
  step();
  const Vec2 v = arrowVelocity(arrow);
  EXPECT_NEAR(std::atan2(v.y, v.x), 0.5f, 1e-3f) << "the arrow leaves along the aim";
  EXPECT_NEAR(glm::length(v), 11, 1e-2f);
  EXPECT_NEAR(drawOffset(), 0.3f, 1e-4f) << "the string snaps forward";
  stepSeconds(0.15f);
  EXPECT_NEAR(drawOffset(), 0, 1e-4f);
}

TEST_F(Aiming, DraggingForwardNeitherTurnsNorDrawsButStillShoots) {
  const Vec2 press = pixelOf({0, 0});
  pointerDown(press);
  step();
  pointerMove(pixelOf({2, 1}));
  step();
  EXPECT_EQ(drawOffset(), 0.f);
  EXPECT_NEAR(armAngle(), 0, 1e-3f);
  SceneObject* arrow = nocked();
  pointerUp();
  step();
  // The speed still comes from the drag's full length, whatever its direction: (2, 1) is √5 units
  // long, times 4 is about 8.94.
  EXPECT_NEAR(glm::length(arrowVelocity(arrow)), 4 * std::sqrt(5.f), 1e-2f);
  EXPECT_NEAR(arrowVelocity(arrow).y, 0, 1e-4f) << "along the rest angle";
}

TEST_F(Aiming, PressAndReleaseInOneFrameShootsAtTheSlowestSpeed) {
  SceneObject* arrow = nocked();
  pointerDown(pixelOf({1, 1}));
  pointerUp();
  step();
  // A drag of no length would give a factor of 0, and the lower limit lifts it to 1. With the arm
  // at rest the velocity is then (1, 0).
  EXPECT_EQ(archerControl->speed, 1.f);
  EXPECT_NEAR(arrowVelocity(arrow).x, 1, 1e-4f);
  EXPECT_NEAR(arrowVelocity(arrow).y, 0, 1e-4f);
  EXPECT_TRUE(arrow->getComponent<Arrow>()->inshot);
  EXPECT_EQ(arrow->parent(), nullptr) << "the shot arrow flies in world space";
}

TEST_F(Aiming, ANewArrowIsNockedATenthOfASecondLater) {
  SceneObject* arrow = nocked();
  drag(pixelOf({2, 0}), pixelOf({0, 0}));
  EXPECT_EQ(nocked(), arrow) << "until the new arrow comes, arrchy is the one in flight";
  // Just over the tenth of a second that the replacement takes to arrive.
  stepSeconds(0.12f);
  SceneObject* next = nocked();
  ASSERT_NE(next, arrow);
  EXPECT_EQ(next->parent(), &archerControl->parenachy->object());
  EXPECT_EQ(next->transform().localPosition(), Vec3(0, 0, 0.385f));
  EXPECT_FALSE(next->getComponent<Arrow>()->inshot);
  EXPECT_TRUE(next->activeSelf());
}

TEST_F(Aiming, ASecondReleaseWithinATenthRelaunchesTheArrowInFlight) {
  SceneObject* arrow = nocked();
  tap(pixelOf({0, 0}));
  // Counted after the first shot but before its replacement arrives, so both replacements are
  // still to come and the total grows by two.
  const size_t before = arrowCount();
  tap(pixelOf({0, 0}));  // two frames after the first shot
  EXPECT_EQ(nocked(), arrow);
  EXPECT_EQ(arrowVelocity(arrow), Vec2(1, 0)) << "launched again from where it is";
  stepSeconds(0.2f);
  EXPECT_EQ(arrowCount(), before + 2) << "each release nocks one more arrow";
}

TEST_F(Aiming, ReleaseOutsideThePlayAreaAfterAPressInsideIsIgnored) {
  SceneObject* arrow = nocked();
  pointerDown(pixelOf({0, 0}));
  // This frame lets the press register inside the play area, so only the release position can be
  // what stops the shot.
  step();
  pointerMove({1800, 540});
  pointerUp();
  step();
  EXPECT_EQ(arrowVelocity(arrow), Vec2(0, 0));
}

TEST_F(Aiming, TouchesAtTimeScaleZeroLaunchButNothingMovesUntilTimeRuns) {
  engine().setTimeScale(0);
  SceneObject* arrow = nocked();
  const Vec3 at = arrow->transform().position();
  drag(pixelOf({2, 0}), pixelOf({0, 0}));
  // The launch velocity is set even with time stopped: 2 units of drag times 4 is 8. Both the
  // flight and the wait for the next arrow run on scaled time, so the 30 frames below change
  // neither.
  EXPECT_NEAR(arrowVelocity(arrow).x, 8, 1e-3f);
  step(30);
  EXPECT_EQ(arrow->transform().position(), at);
  EXPECT_EQ(nocked(), arrow) << "no new arrow while time stands still";
  engine().setTimeScale(1);
  stepSeconds(0.2f);
  EXPECT_NE(nocked(), arrow);
  EXPECT_GT(arrow->transform().position().x, at.x);
}

TEST_F(Aiming, NothingAimsBeforePlayOrAfterDeath) {
  ui->isPlay = false;
  SceneObject* arrow = nocked();
  tap(pixelOf({0, 0}));
  EXPECT_EQ(arrowVelocity(arrow), Vec2(0, 0));
  // Play is switched back on first, so that the second tap can be refused only because of the
  // death flag.
  ui->isPlay = true;
  archerControl->isdie = true;
  tap(pixelOf({0, 0}));
  EXPECT_EQ(arrowVelocity(arrow), Vec2(0, 0));
  EXPECT_NEAR(archerControl->PointCheck->position().x, 0, 1e-3f) << "the marker still follows";
}

}  // namespace

namespace {

// The archers of the game scene wear the ribbon and blade chosen in the shop.
class Cosmetics : public testing_support::GameFixture {
 protected:
  std::string spriteOn(SceneObject* archer, const char* path) {
    SceneObject* part = archer;
    std::string rest = path;
    // Takes one path segment per turn: "Figure/Head" finds Figure, then Head. A missing child
    // leaves part null, which ends the walk and is checked before the renderer is asked for.
    while (part && !rest.empty()) {
      const size_t slash = rest.find('/');
      part = part->findChild(rest.substr(0, slash));
      // The last segment needs its own case: npos + 1 wraps to 0, so substr would return the same
      // name and the walk would look for it again below the part just found.
      rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
    }
    auto* r = part ? part->getComponent<SpriteRenderer>() : nullptr;
    return r ? r->sprite().name : "";
  }
  SceneObject* archerWith(const char* templateName, int ribbon, int blade) {
    // The choices must be stored before the archer exists, because it picks its sprites from them
    // as it starts up. The step gives it a frame to do so.
    PersistentStore::current().set("RibbonSelected", ribbon);
    PersistentStore::current().set("BladeSelected", blade);
    SceneObject* archer = instantiate(templateNamed(templateName));
    step();
    return archer;
  }
};

TEST_F(Cosmetics, StoredChoicesShowAndOutOfRangeOnesFallBackToTheFirst) {
  makeCamera();
  struct Case {
    const char* archer;
    int ribbon, blade;
    const char* head;
    const char* bladeSprite;  // null: the arrow character carries no blade
    bool warns;
  } cases[] = {
      {"ArcherArrow", 2, 3, "head2", nullptr, false},
      {"ArcherBlade", 1, 3, "head1", "blade3", false},
      {"ArcherBlade", 7, -1, "head0", "blade0", true},
  };
  for (const Case& c : cases) {
    // Clearing the log for each case keeps a warning from an earlier archer from counting for this
    // one.
    Log::clear();
    SceneObject* archer = archerWith(c.archer, c.ribbon, c.blade);
    ASSERT_NE(archer, nullptr);
    EXPECT_EQ(spriteOn(archer, "Figure/Head"), c.head) << c.archer << " " << c.ribbon;
    if (c.bladeSprite) {
      EXPECT_EQ(spriteOn(archer, "Figure/Blade"), c.bladeSprite);
    }
    EXPECT_EQ(loggedContaining("showing picture 0"), c.warns);
    // Falling back changes only what is shown: for the stored ribbon 7 the archer wears head0, yet
    // the store must still hold 7.
    EXPECT_EQ(PersistentStore::current().get("RibbonSelected"), c.ribbon) << "the store is left alone";
    engine().destroy(archer);
    step();
  }
}

}  // namespace
