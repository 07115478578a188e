/*
 * Tests the match controller on a small HUD made in code instead of a shipped scene, so each test
 * chooses what the store holds before the controller exists. build() creates the objects, wires
 * them to Uimanager and steps one frame to run its start. The tests then call the controller's
 * methods and step on, since the play delay, the score pops and the bar changes all spread over
 * frames. Results are read from the HUD objects, the store and its save count.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "GameFixture.h"
#include "engine/anim/Animator.h"
#include "engine/data/Assets.h"
#include "engine/render/ui/Image.h"
#include "engine/render/ui/Slider.h"
#include "engine/render/ui/Text.h"
#include "engine/store/PersistentStore.h"
#include "game/match/Uimanager.h"

using namespace engine;
using game::Uimanager;

namespace {

// The HUD pieces the match controller drives, built in code.
class MatchController : public testing_support::GameFixture {
 protected:
  PersistentStore& store() { return PersistentStore::current(); }

  // Builds the HUD with `pops` pop children under the score label and creates
  // the controller; the next frame runs its start.
  Uimanager* build(int pops = 3) {
    // The camera carries the audio listener that the sound switch turns on and off and
    // listenerOn() reads.
    makeCamera();
    engine().beginBuild();
    SceneObject* hud = engine().createObject("HUD");
    SceneObject* label = engine().createObject("txtScore", hud);
    label->addComponent<Text>()->setText("0");
    // Pops start inactive, which marks them as free; a kill switches one on until its animation
    // ends.
    for (int i = 0; i < pops; ++i) engine().createObject("pop" + std::to_string(i), label)->setActive(false);
    SceneObject* second = engine().createObject("scoreText", hud);
    second->addComponent<Text>();
    SceneObject* bar = engine().createObject("sliderHp", hud);
    auto* slider = bar->addComponent<Slider>();
    slider->setMinValue(0);
    slider->setMaxValue(100);
    // The bar moves in whole units, so a change of 50 is 50 steps.
    slider->setWholeNumbers(true);
    slider->setValue(100);
    SceneObject* fill = engine().createObject("imgSlider", bar);
    auto* fillImage = fill->addComponent<Image>();
    sound = engine().createObject("setSound", hud);
    // Order matters: the controller shows child 0 for sound on and child 1 for sound off.
    engine().createObject("on", sound);
    engine().createObject("off", sound);

    ui = hud->addComponent<Uimanager>();
    ui->txtScore = label->getComponent<Text>();
    ui->scoreText = second->getComponent<Text>();
    ui->sliderHp = slider;
    ui->imgSlider = fillImage;
    ui->setSound = sound;
    animator = hud->addComponent<Animator>();
    animator->controller = Assets::get<AnimatorController>("Hint");
    // The hint sets the time scale to 0, so its animator has to run on unscaled time to move at
    // all.
    animator->unscaledTime = true;
    engine().endBuild();
    // Runs the controller's start, after every reference above has been assigned.
    step();
    return ui;
  }
  Slider& bar() { return *ui->sliderHp.get(); }
  bool listenerOn() { return camera->getComponent<AudioListener>()->enabled(); }

  Uimanager* ui = nullptr;
  Animator* animator = nullptr;
  SceneObject* sound = nullptr;
};

// Two defaults are missing, the best and the sound, and both are written under a single save.
TEST_F(MatchController, CreationWritesMissingDefaultsAndSavesOnce) {
  store().set("Howplay", 1);
  const int savesBefore = store().saveCount();
  build();
  EXPECT_EQ(store().get("scoreMax"), 0);
  EXPECT_EQ(store().get("Sound"), 1);
  EXPECT_EQ(store().get("Howplay"), 1) << "an existing value is never overwritten";
  EXPECT_EQ(store().saveCount(), savesBefore + 1);
  EXPECT_TRUE(logged("cccc 19"));
  EXPECT_TRUE(logged("ctt 247"));
  EXPECT_EQ(ui->scoreText->text(), "0");
  step(5);
  EXPECT_EQ(store().saveCount(), savesBefore + 1) << "frames flush the store but do not save it";
}

// Play is still off at 0.25 seconds and on by 0.35. The first time, the hint comes with it, stops
// time and is stored as seen with one save; the second time nothing is stored or stopped.
TEST_F(MatchController, PlayStartsAfterAThirdOfASecondWithTheHintOnlyTheFirstTime) {
  build();
  const int saves = store().saveCount();
  ui->OnPlay();
  stepSeconds(0.25f);
  EXPECT_FALSE(ui->isPlay);
  stepSeconds(0.1f);
  ASSERT_TRUE(ui->isPlay);
  EXPECT_TRUE(animator->GetBool("hpl"));
  EXPECT_EQ(engine().timeScale(), 0.f);
  EXPECT_EQ(store().get("Howplay"), 1);
  EXPECT_EQ(store().saveCount(), saves + 1);

  ui->OpPlayOnHowPlay();
  EXPECT_FALSE(animator->GetBool("hpl"));
  EXPECT_EQ(engine().timeScale(), 1.f);

  // Reset by hand so that the second OnPlay has to turn it on again.
  ui->isPlay = false;
  ui->OnPlay();
  stepSeconds(0.4f);
  EXPECT_TRUE(ui->isPlay);
  EXPECT_FALSE(animator->GetBool("hpl"));
  EXPECT_EQ(engine().timeScale(), 1.f);
  EXPECT_EQ(store().saveCount(), saves + 1);
}

// A stored 2 counts as off, so the first switch goes to 1 and the next to 0; the value is not
// simply counted up or negated.
TEST_F(MatchController, SoundSwitchTreatsAnyValueButOneAsOff) {
  store().set("Sound", 2);
  build();
  EXPECT_FALSE(sound->child(0)->activeSelf());
  EXPECT_TRUE(sound->child(1)->activeSelf());
  EXPECT_FALSE(listenerOn());

  const int saves = store().saveCount();
  ui->SetSound();
  EXPECT_EQ(store().get("Sound"), 1);
  EXPECT_EQ(store().saveCount(), saves + 1);
  EXPECT_TRUE(sound->child(0)->activeSelf());
  EXPECT_FALSE(sound->child(1)->activeSelf());
  EXPECT_TRUE(listenerOn());

  ui->SetSound();
  EXPECT_EQ(store().get("Sound"), 0);
  EXPECT_FALSE(listenerOn());
}

// Three kills two frames apart against two pops: the third finds none free, and must still be
// counted although it has nothing to animate.
TEST_F(MatchController, KillsCountEvenWhenEveryPopIsBusy) {
  build(2);
  SceneObject* label = &ui->txtScore->object();
  for (int i = 0; i < 3; ++i) {
    ui->UpdateScore();
    step(2);
  }
  EXPECT_EQ(ui->score, 3);
  EXPECT_EQ(ui->txtScore->text(), "3");
  EXPECT_EQ(ui->scoreText->text(), "3");
  EXPECT_TRUE(label->child(0)->activeSelf());
  EXPECT_TRUE(label->child(1)->activeSelf());
  EXPECT_GT(label->transform().localScale().x, 1.f) << "the pops are growing the label";

  // Once the pops have finished they are free again, and the label must be back at exactly its
  // original scale, or it would grow from match to match.
  stepSeconds(1.5f);
  EXPECT_FALSE(label->child(0)->activeSelf());
  EXPECT_FALSE(label->child(1)->activeSelf());
  EXPECT_EQ(label->transform().localScale(), Vec3(1, 1, 1));
}

struct BarCase {
  int from;
  int change;
  // Follows the size of the change, not the distance the bar can move: 50 with a change of 100
  // takes 100 frames although the bar is full after 50.
  int framesUntilDone;  // one step a frame at 60 frames a second
  int expected;
  Color colour;
};

class BarAnimation : public MatchController, public ::testing::WithParamInterface<BarCase> {};

TEST_P(BarAnimation, MovesOneStepAFrameThenColours) {
  const BarCase c = GetParam();
  build();
  bar().setValue(static_cast<float>(c.from));
  // A grey that is neither result colour, so a match later proves that the change set it.
  ui->imgSlider->setColor(Color{0.5f, 0.5f, 0.5f, 1});
  ui->startBarChange(c.change);
  // A change of 0 has no steps to wait for and may colour the bar at once, so this check is left
  // out for it.
  if (c.framesUntilDone > 1) {
    step(1);
    EXPECT_NE(ui->imgSlider->color(), c.colour) << "the colour waits for the last step";
  }
  // Together with the step above, a change of 50 gets 51 frames, one more than its steps, which
  // leaves room for the colour set after the last.
  step(c.framesUntilDone);
  EXPECT_EQ(bar().value(), static_cast<float>(c.expected));
  EXPECT_EQ(ui->imgSlider->color(), c.colour);
}

const Color kGreen{0, 1, 0, 1}, kRed{1, 0, 0, 1};

// Losses end red and gains green, and a change of 0 counts as a gain. Values stop at the ends: 50
// + 100 gives 100, and 0 - 100 gives 0.
INSTANTIATE_TEST_SUITE_P(Steps, BarAnimation,
                         ::testing::Values(BarCase{100, -50, 50, 50, kRed}, BarCase{50, 50, 50, 100, kGreen},
                                           BarCase{50, 100, 100, 100, kGreen}, BarCase{0, -100, 100, 0, kRed},
                                           BarCase{70, 0, 0, 70, kGreen}));

// Two changes of -10 run side by side and take 2 a frame, so ten frames bring 100 to 80. INT_MIN
// has no positive counterpart in an int, so its step count cannot come from plain negation; three
// frames must simply take 3 more, to 77.
TEST_F(MatchController, BarChangesOverlapAndTheMostNegativeValueDoesNotOverflow) {
  build();
  ui->startBarChange(-10);
  ui->startBarChange(-10);
  step(10);
  EXPECT_EQ(bar().value(), 80.f);
  ui->startBarChange(INT_MIN);
  step(3);
  EXPECT_EQ(bar().value(), 77.f);
}

}  // namespace
