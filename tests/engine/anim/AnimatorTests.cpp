/*
 * Steps Animator components frame by frame and checks which state is current and what it writes to
 * transforms, active flags and colours. Tests attach a controller from inline JSON or a shipped
 * asset, set parameters, then step the engine, which is when transitions are taken and poses
 * written. The expected numbers rest on 60 frames a second and on a fresh animator's first frame
 * showing time 0, so n steps reach (n - 1) / 60 s of the clip. Tint and Glow cover the two ways a
 * colour track reaches a component.
 */
#include <gtest/gtest.h>

#include "AnimFixture.h"
#include "engine/anim/ColorTarget.h"
#include "engine/data/Assets.h"

using namespace engine;

namespace {

// Two states, each holding x at its own value; "open" moves between them.
const char* kDoor = R"({
  "parameters": {"open": false, "locked": false},
  "states": [
    {"name": "Closed", "clip": {"tracks": [{"property": "position.x", "keys": [[0, 0]]}]}},
    {"name": "Open", "clip": {"tracks": [{"property": "position.x", "keys": [[0, 5]]}]}}
  ],
  "transitions": [
    {"from": "Closed", "to": "Open", "when": {"open": true, "locked": false}},
    {"from": "Open", "to": "Closed", "when": {"open": false}}
  ]
})";

// x runs from 0 to 10 over one second, round and round.
const char* kSlide = R"({
  "states": [{"name": "Run", "clip": {"length": 1, "loop": true,
    "tracks": [{"property": "position.x", "keys": [[0, 0], [1, 10]]}]}}]
})";

class Animators : public testing_support::AnimFixture {
 protected:
  float x(SceneObject* o) { return o->transform().localPosition().x; }
};

TEST_F(Animators, ParametersDriveTheTransitions) {
  SceneObject* door = engine().createObject("Door");
  Animator* a = animated(door, kDoor);
  door->transform().setLocalPosition({2, 0, 0});
  // The state can be read before any frame has run; with no "default" in the data it is the first
  // one listed.
  EXPECT_EQ(a->currentState(), "Closed");
  step();
  // The 2 set by hand above is overwritten, because Closed keys position.x.
  EXPECT_FLOAT_EQ(x(door), 0.f);

  a->SetBool("open", true);
  EXPECT_TRUE(a->GetBool("open"));
  step();
  EXPECT_EQ(a->currentState(), "Open");
  // The transition and the new state's pose land in the same frame, so x never lags a frame behind
  // currentState.
  EXPECT_FLOAT_EQ(x(door), 5.f);

  // Every condition must hold.
  a->SetBool("open", false);
  // This frame takes the door back to Closed. Without it the animator would still be in Open when
  // "open" turns true again, and the locked condition would not be tested.
  step();
  a->SetBool("locked", true);
  a->SetBool("open", true);
  // Three frames, so a transition that was merely late would show up too.
  step(3);
  EXPECT_EQ(a->currentState(), "Closed");
  a->SetBool("locked", false);
  step();
  EXPECT_EQ(a->currentState(), "Open");
}

TEST_F(Animators, ExitTimeWaitsForTheClip) {
  SceneObject* o = engine().createObject("Pop");
  // The clip gives no length, so its last key at 0.5 s sets it, and exitTime 1 means one whole
  // clip. Idle has no clip and so writes nothing.
  Animator* a = animated(o, R"({
    "states": [
      {"name": "Pop", "clip": {"tracks": [{"property": "scale", "keys": [[0, [0, 0, 1]], [0.5, [1, 1, 1]]]}]}},
      {"name": "Idle"}],
    "transitions": [{"from": "Pop", "to": "Idle", "exitTime": 1}]})");
  step();
  EXPECT_FLOAT_EQ(o->transform().localScale().x, 0.f);  // the first frame shows the first key
  // Fifteen frames are 0.25 s, half of the clip, so the scale has gone from 0 to 0.5.
  step(15);
  EXPECT_EQ(a->currentState(), "Pop");
  EXPECT_NEAR(o->transform().localScale().x, 0.5f, 1e-4f);
  // The next fifteen reach 0.5 s, where the state changes. The scale is exactly 1 because the end
  // of Pop is still written as it is left; the frame before showed only 29/30.
  step(15);
  EXPECT_EQ(a->currentState(), "Idle");
  EXPECT_FLOAT_EQ(o->transform().localScale().x, 1.f);
}

TEST_F(Animators, UnscaledTimePlaysAtTimeScaleZeroWhileScaledHolds) {
  SceneObject* menu = engine().createObject("Menu");
  SceneObject* world = engine().createObject("World");
  Animator* unscaled = animated(menu, kSlide);
  unscaled->unscaledTime = true;
  animated(world, kSlide);
  step(7);  // both 0.1 s in
  // The first of the seven frames shows time 0 and six advance the clip: 10 * 6 / 60 = 1.
  ASSERT_NEAR(x(menu), 1.f, 1e-3f);
  ASSERT_NEAR(x(world), 1.f, 1e-3f);

  engine().setTimeScale(0);
  // Thirty frames of unscaled time add 0.5 s, taking the menu from 1 to 6, while the scaled clock
  // adds nothing.
  step(30);
  EXPECT_NEAR(x(menu), 6.f, 1e-3f);
  EXPECT_NEAR(x(world), 1.f, 1e-3f);

  engine().setTimeScale(0.5f);
  // At half speed twelve frames add 12 / 60 * 0.5 = 0.1 s, so the world goes on from where it
  // froze, from 1 to 2.
  step(12);
  EXPECT_NEAR(x(world), 2.f, 1e-3f);
}

TEST_F(Animators, OnlyWhatTheClipKeysIsWritten) {
  SceneObject* o = engine().createObject("Body");
  animated(o, R"({"states": [{"name": "Bob", "clip": {"length": 1, "loop": true, "tracks": [
      {"property": "position.x", "keys": [[0, 0], [1, 10]]},
      {"property": "scale", "keys": [[0, [2, 2]]]}]}}]})");
  // A z that differs from the keyed 2 shows whether a two-number scale key touches it.
  o->transform().setLocalScale({1, 1, 7});
  step();
  // Physics or code move what the clip does not key; the animator leaves it.
  o->transform().setLocalPosition({0, 3, 4});
  o->transform().setLocalEulerAngles({0, 0, 30});
  // Six more frames bring the clip to 0.1 s. The x of 0 set above is overwritten with 1, while y,
  // z and the rotation survive.
  step(6);
  const Vec3 p = o->transform().localPosition();
  EXPECT_NEAR(p.x, 1.f, 1e-3f);
  EXPECT_FLOAT_EQ(p.y, 3.f);
  EXPECT_FLOAT_EQ(p.z, 4.f);
  EXPECT_NEAR(o->transform().localEulerAngles().z, 30.f, 1e-3f);
  EXPECT_EQ(o->transform().localScale(), Vec3(2, 2, 7));  // [x, y] keys leave z
}

TEST_F(Animators, AHeldPoseIsNotRewritten) {
  SceneObject* o = engine().createObject("Sign");
  animated(o, R"({"states": [{"name": "Still", "clip": {"tracks": [
      {"property": "euler", "keys": [[0, [0, 0, -30]]]}, {"property": "position", "keys": [[0, [1, 2, 0]]]}]}}]})");
  step(2);
  // The angle keyed as -30 reads back as 330, so comparing the key with the value read would find
  // a difference on every frame of a still pose.
  EXPECT_NEAR(o->transform().localEulerAngles().z, 330.f, 1e-3f);
  // Taken once the pose has settled; a later write would raise the version even if it stored the
  // same values.
  const uint64_t version = o->transform().version();
  step(5);
  EXPECT_EQ(o->transform().version(), version);  // a rigid body under it is never re-pinned
}

TEST_F(Animators, DisabledHoldsItsPoseAndGoesOnWhenEnabled) {
  SceneObject* o = engine().createObject("Slider");
  Animator* a = animated(o, kSlide);
  step(7);
  // Disabling stops the clip's clock as well as its writes, so the thirty frames that follow add
  // no time.
  a->setEnabled(false);
  step(30);
  EXPECT_NEAR(x(o), 1.f, 1e-3f);
  o->transform().setLocalPosition({-4, 0, 0});  // code owns the pose meanwhile
  step();
  EXPECT_FLOAT_EQ(x(o), -4.f);
  a->setEnabled(true);
  step();
  // The clip resumes at 0.1 s and adds one frame, 1 + 10 / 60; the -4 set by code is not a new
  // starting point.
  EXPECT_NEAR(x(o), 1.f + 10.f / 60.f, 1e-3f);
}

TEST_F(Animators, ReactivatedObjectStartsFromTheDefaultState) {
  SceneObject* panel = engine().createObject("Panel");
  Animator* a = animated(panel, kDoor);
  a->SetBool("open", true);
  step();
  ASSERT_EQ(a->currentState(), "Open");
  panel->setActive(false);
  // Cleared before the object comes back, since a true "open" would lead from Closed straight to
  // Open again.
  a->SetBool("open", false);
  panel->setActive(true);
  step();
  EXPECT_EQ(a->currentState(), "Closed");
  EXPECT_FLOAT_EQ(x(panel), 0.f);
}

TEST_F(Animators, AParameterItLacksIsIgnored) {
  SceneObject* o = engine().createObject("Door");
  Animator* a = animated(o, kDoor);
  const AnimatorParameters before = a->parameters();
  a->SetBool("Jump", true);
  // The second call checks that a missing parameter is warned about once, not on every call, as
  // game code may set it each frame.
  a->SetBool("Jump", true);
  EXPECT_FALSE(a->GetBool("Jump"));
  EXPECT_FALSE(a->hasParameter("Jump"));
  EXPECT_EQ(a->parameters(), before);
  step();
  EXPECT_EQ(a->currentState(), "Closed");
  int warnings = 0;
  // Each comparison adds 0 or 1, so this counts the lines with exactly that text.
  for (auto& l : Log::lines()) warnings += l.text == "Animator on Door: no parameter \"Jump\"";
  EXPECT_EQ(warnings, 1);

  // Without a controller every call is ignored too.
  Animator* bare = engine().createObject("Bare")->addComponent<Animator>();
  bare->SetBool("open", true);
  EXPECT_FALSE(bare->GetBool("open"));
  step();
  EXPECT_EQ(bare->currentState(), "");
}

TEST_F(Animators, SceneDataSetsStartingParameters) {
  SceneObject* o = engine().createObject("Door");
  auto* a = o->addComponent<Animator>();
  a->setParameters({{{"open", true}, {"ghost", true}}});  // before the controller, as a loader may
  a->controller = controllerFrom(kDoor);
  // The early value is kept until the controller is there and then replaces the controller's own
  // default of false.
  EXPECT_TRUE(a->GetBool("open"));
  step();
  EXPECT_EQ(a->currentState(), "Open");
  EXPECT_TRUE(loggedContaining("has no parameter \"ghost\""));
  const TypeInfo* info = TypeRegistry::instance().find("Animator");
  ASSERT_TRUE(info);
  // What is written is the controller's full set: "locked" at its default, "open" as set, and
  // "ghost" dropped.
  EXPECT_EQ(info->field("parameters")->write(*a), Json::parse(R"({"locked": false, "open": true})"));
  EXPECT_EQ(info->field("state")->write(*a), "Open");
}

// A component coloured through its registered "color" field, and one through a hook.
class Tint : public Component {
  QUIVER_COMPONENT(Tint)
 public:
  Color color{1, 1, 1, 1};
  static void describe(TypeBuilder<Tint>& t) { t.field("color", &Tint::color); }
};
class Glow : public Component {
  QUIVER_COMPONENT(Glow)
 public:
  Color shade{0, 0, 0, 1};
  // Counts the hook's set calls, which shows whether a held clip still writes.
  int writes = 0;
  static void describe(TypeBuilder<Glow>&) {}
};

TEST_F(Animators, ActiveAndColourTracksReachChildren) {
  // The "color" field is found through the registry, so Tint must be registered. Glow registers no
  // field and is reached by the getter and setter below.
  TypeRegistry::instance().add<Tint>();
  registerColorTarget("Glow", {[](const Component& c) { return static_cast<const Glow&>(c).shade; },
                               [](Component& c, const Color& v) {
                                 static_cast<Glow&>(c).shade = v;
                                 ++static_cast<Glow&>(c).writes;
                               }});
  SceneObject* hud = engine().createObject("Hud");
  SceneObject* panel = engine().createObject("Panel", hud);
  SceneObject* icon = engine().createObject("Icon", panel);
  // Starts inactive, which also checks that tracks reach objects that are switched off.
  panel->setActive(false);
  auto* tint = panel->addComponent<Tint>();
  auto* glow = icon->addComponent<Glow>();
  animated(hud, R"({"states": [{"name": "Show", "clip": {"length": 1, "tracks": [
      {"path": "Panel", "property": "active", "keys": [[0, false], [0.5, true]]},
      {"path": "Panel", "property": "alpha", "keys": [[0, 0], [1, 1]]},
      {"path": "Panel/Icon", "property": "color", "component": "Glow", "keys": [[0, "#ff0000"], [1, [0, 0, 1, 0.5]]]},
      {"path": "Panel/Missing", "property": "scale", "keys": [[0, [2, 2, 2]]]}]}}]})");
  tint->color = {0.2f, 0.4f, 0.6f, 1};
  // Sixteen frames reach 0.25 s. Alpha is 0.25, red has fallen from 1 to 0.75, blue has risen to
  // 0.25, and "active" keeps its first key until 0.5 s instead of blending.
  step(16);  // 0.25 s
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_NEAR(tint->color.a, 0.25f, 1e-3f);
  EXPECT_FLOAT_EQ(tint->color.g, 0.4f);  // alpha alone
  EXPECT_NEAR(glow->shade.r, 0.75f, 1e-3f);
  EXPECT_NEAR(glow->shade.b, 0.25f, 1e-3f);
  step(30);
  EXPECT_TRUE(panel->activeSelf());
  // A track whose object does not exist is logged, and the other tracks of the clip play on.
  EXPECT_TRUE(loggedContaining("Animator on Hud: no object \"Panel/Missing\""));
  step(30);  // held at the end: no more writes
  const int writes = glow->writes;
  step(3);
  EXPECT_EQ(glow->writes, writes);
}

// Counts how often its object is switched off.
class OffCounter : public Component {
  QUIVER_COMPONENT(OffCounter)
 public:
  int offs = 0;
  static void describe(TypeBuilder<OffCounter>&) {}
  void onDisable() override { ++offs; }
};

TEST_F(Animators, AStateNeverShownWritesNothingOnTheWayThrough) {
  SceneObject* hud = engine().createObject("Hud");
  SceneObject* panel = engine().createObject("Panel", hud);
  auto* counter = panel->addComponent<OffCounter>();
  Animator* a = animated(hud, R"({"parameters": {"show": false}, "states": [
      {"name": "Hidden", "clip": {"tracks": [{"path": "Panel", "property": "active", "keys": [[0, false]]}]}},
      {"name": "Shown", "clip": {"tracks": [{"path": "Panel", "property": "active", "keys": [[0, true]]}]}}],
    "transitions": [{"from": "Hidden", "to": "Shown", "when": {"show": true}},
                    {"from": "Shown", "to": "Hidden", "when": {"show": false}}]})");
  // Set before the first frame, so the animator starts in Hidden and leaves it within that frame.
  a->SetBool("show", true);
  step(2);
  EXPECT_EQ(a->currentState(), "Shown");
  // Had Hidden written its pose on the way, the panel would have been switched off and on again,
  // firing onDisable in its components.
  EXPECT_EQ(counter->offs, 0);
  a->SetBool("show", false);
  step();
  EXPECT_FALSE(panel->activeSelf());
}

// The hint of the HUD, as the game uses it: "hpl" true slides the panel in and
// pulses the hand, on unscaled time (the game freezes time under it).
TEST_F(Animators, ShippedHintFollowsHpl) {
  // Assets::get needs a parser for the folder the controllers live in, and the panel's fade needs
  // Tint in the registry.
  Assets::registerParser(AnimatorController::kAssetFolder, &Assets::parseAs<AnimatorController>);
  TypeRegistry::instance().add<Tint>();
  SceneObject* hud = engine().createObject("Hud");
  SceneObject* hint = engine().createObject("Hint", hud);
  SceneObject* hand = engine().createObject("Hand", hint);
  hint->addComponent<Tint>();
  auto* a = hud->addComponent<Animator>();
  std::string error;
  a->controller = Assets::get<AnimatorController>("Hint", &error);
  ASSERT_TRUE(a->controller) << error;
  a->unscaledTime = true;
  step();
  EXPECT_FALSE(hint->activeSelf());

  engine().setTimeScale(0);
  a->SetBool("hpl", true);
  step();
  EXPECT_TRUE(hint->activeSelf());
  // The first frame already shows the panel, still more than 10 units below its resting place.
  EXPECT_LT(hint->transform().localPosition().y, -10.f);
  step(30);
  EXPECT_EQ(a->currentState(), "Shown");
  EXPECT_NEAR(hint->transform().localPosition().y, 0.f, 1e-3f);
  EXPECT_FLOAT_EQ(hint->getComponent<Tint>()->color.a, 1.f);
  // Both start outside the range the scale can take, so the first sample replaces them.
  float smallest = 10, largest = 0;
  // One second of frames; the hand must get both below 1.05 and above 1.15, which a still hand
  // could not.
  for (int i = 0; i < 60; ++i) {
    step();
    smallest = std::min(smallest, hand->transform().localScale().x);
    largest = std::max(largest, hand->transform().localScale().x);
  }
  EXPECT_LT(smallest, 1.05f);
  EXPECT_GT(largest, 1.15f);

  a->SetBool("hpl", false);
  step(30);
  EXPECT_FALSE(hint->activeSelf());
  EXPECT_EQ(a->currentState(), "Hidden");
}

// Loads each named asset through the real parser, so a broken data file fails here with its own
// message.
TEST(ShippedAnimations, EveryControllerLoads) {
  Assets::registerParser(AnimatorController::kAssetFolder, &Assets::parseAs<AnimatorController>);
  for (const char* name : {"PopIn", "PanelIn", "Hint", "NewBestBanner"}) {
    std::string error;
    EXPECT_TRUE(Assets::get<AnimatorController>(name, &error)) << error;
  }
}

}  // namespace
