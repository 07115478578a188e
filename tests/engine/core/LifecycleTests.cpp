/*
 * Checks the order of the engine's lifecycle calls on components, and what happens to objects and
 * components that are switched off, destroyed, removed or moved. Probe components append their
 * calls to the shared list gEvents, step() runs frames, and take() returns and empties the list. A
 * comparison with take() therefore covers exactly what happened since the list was last emptied,
 * so a missing call and an extra one both fail the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"

using namespace engine;

namespace {

std::vector<std::string> gEvents;

// Records every lifecycle call as "<object>.<call>".
class Probe : public Component {
  QUIVER_COMPONENT(Probe)
 public:
  // Each hook runs after its event is logged, so calls that the hook causes stand later in the
  // list than the call that caused them.
  std::function<void(Probe&)> onStart, onAwake, onUpdate, onDestroyFn;
  void awake() override {
    log("awake");
    if (onAwake) onAwake(*this);
  }
  void onEnable() override { log("enable"); }
  void start() override {
    log("start");
    if (onStart) onStart(*this);
  }
  void update() override {
    log("update");
    if (onUpdate) onUpdate(*this);
  }
  void onDisable() override { log("disable"); }
  void onDestroy() override {
    log("destroy");
    if (onDestroyFn) onDestroyFn(*this);
  }
  void log(const char* what) { gEvents.push_back(object().name() + "." + what); }
};

class Lifecycle : public testing_support::EngineFixture {
 protected:
  // googletest builds a new fixture for every test, so events left over from an earlier test are
  // dropped here.
  Lifecycle() { gEvents.clear(); }
  std::vector<std::string> take() {
    auto e = gEvents;
    gEvents.clear();
    return e;
  }
};

using Events = std::vector<std::string>;

TEST_F(Lifecycle, BuiltSceneAwakesEverythingBeforeAnyStart) {
  // Awake calls wait for endBuild(): Off is still active when its Probe is added, yet the later
  // setActive(false) is enough to keep Off.awake out of the list.
  engine().beginBuild();
  auto* a = engine().createObject("A");
  a->addComponent<Probe>();
  auto* b = engine().createObject("B", a);
  b->addComponent<Probe>();
  auto* off = engine().createObject("Off");
  off->addComponent<Probe>();
  off->setActive(false);
  auto* disabled = engine().createObject("D");
  disabled->addComponent<Probe>()->setEnabled(false);
  engine().endBuild();
  EXPECT_EQ(take(), (Events{"A.awake", "A.enable", "B.awake", "B.enable", "D.awake"}));

  step();
  EXPECT_EQ(take(), (Events{"A.start", "B.start", "A.update", "B.update"}));

  // The inactive object is woken when first activated; the disabled component
  // starts when first enabled, in the next start phase.
  off->setActive(true);
  disabled->getComponent<Probe>()->setEnabled(true);
  // All three arrive without a step. D gets only enable, because endBuild() already woke it.
  EXPECT_EQ(take(), (Events{"Off.awake", "Off.enable", "D.enable"}));
  step();
  EXPECT_EQ(take(), (Events{"Off.start", "D.start", "A.update", "B.update", "Off.update", "D.update"}));
}

TEST_F(Lifecycle, StartRunsOnceAcrossDeactivation) {
  auto* a = engine().createObject("A");
  a->addComponent<Probe>();
  step();
  a->setActive(false);
  step();
  a->setActive(true);
  step();
  EXPECT_EQ(take(), (Events{"A.awake", "A.enable", "A.start", "A.update", "A.disable", "A.enable", "A.update"}));
}

TEST_F(Lifecycle, DeactivatingItselfInStartGetsNoTick) {
  auto* a = engine().createObject("A");
  // start() switches A off before the update phase, which therefore has to go by the state at that
  // moment and not by the one at the start of the frame.
  a->addComponent<Probe>()->onStart = [](Probe& p) { p.object().setActive(false); };
  step();
  EXPECT_EQ(take(), (Events{"A.awake", "A.enable", "A.start", "A.disable"}));
}

TEST_F(Lifecycle, ObjectMadeDuringFrameStartsBeforeItsFirstTick) {
  auto* a = engine().createObject("A");
  a->addComponent<Probe>()->onUpdate = [this](Probe& p) {
    // The frame counter reads 0 during the first step, so C is made in the second. It is woken
    // there and then, but gets start and its first update in the third.
    if (engine().time().frameCount == 1) {
      auto* c = p.engine().createObject("C");
      c->addComponent<Probe>();
    }
  };
  step(3);
  EXPECT_EQ(take(), (Events{"A.awake", "A.enable", "A.start", "A.update", "A.update", "C.awake", "C.enable",
                            "C.start", "A.update", "C.update"}));
}

TEST_F(Lifecycle, DestroyedSubtreeLeavesSearchesAtOnceAndIsRemovedAtEndOfFrame) {
  auto* a = engine().createObject("A");
  a->setTag("enemy");
  auto* b = engine().createObject("B", a);
  b->setTag("enemy");
  b->addComponent<Probe>();
  step();
  take();
  Handle<SceneObject> hb(b);
  engine().destroy(a);
  EXPECT_TRUE(engine().findAllWithTag("enemy").empty());
  EXPECT_EQ(engine().findByPath("A/B"), nullptr);
  EXPECT_TRUE(hb);  // still in memory until the end of the frame
  engine().destroy(b);  // inside a destroyed subtree: nothing more
  step();
  EXPECT_FALSE(hb);
  EXPECT_EQ(take(), (Events{"B.disable", "B.destroy"}));
}

TEST_F(Lifecycle, AnObjectMovedUnderADestroyedParentGoesWithIt) {
  for (bool keepWorldPose : {true, false}) {
    auto* a = engine().createObject("A");
    auto* c = engine().createObject("C");
    auto* d = engine().createObject("D", c);
    c->addComponent<Probe>();
    d->addComponent<Probe>();
    step();
    take();
    Handle<SceneObject> hc(c), hd(d);
    engine().destroy(a);
    EXPECT_TRUE(c->setParent(a, keepWorldPose));
    EXPECT_TRUE(c->isDestroyed());
    EXPECT_TRUE(d->isDestroyed());
    EXPECT_EQ(engine().findByPath("C"), nullptr);
    step();
    EXPECT_FALSE(hc);
    EXPECT_FALSE(hd);
    // The moved objects are disabled parent first, and both disables come before either destroy.
    EXPECT_EQ(take(), (Events{"C.disable", "D.disable", "C.destroy", "D.destroy"}));
  }
}

TEST_F(Lifecycle, DestructionsAskedByOnDestroyHappenInTheSamePass) {
  auto* a = engine().createObject("A");
  auto* b = engine().createObject("B");
  b->addComponent<Probe>();
  Handle<SceneObject> hb(b);
  a->addComponent<Probe>()->onDestroyFn = [hb](Probe& p) { p.engine().destroy(hb.get()); };
  step();
  take();
  engine().destroy(a);
  step();
  EXPECT_FALSE(hb);
  // A is disabled by destroy() before the step, while B is untouched until A.destroy asks for its
  // end, and so still gets its update in that frame.
  EXPECT_EQ(take(), (Events{"A.disable", "B.update", "A.destroy", "B.disable", "B.destroy"}));
}

TEST_F(Lifecycle, RemovedComponentLeavesAtOnce) {
  auto* a = engine().createObject("A");
  auto* p = a->addComponent<Probe>();
  step();
  take();
  a->removeComponent(p);
  EXPECT_EQ(a->getComponent<Probe>(), nullptr);
  EXPECT_EQ(take(), (Events{"A.disable", "A.destroy"}));
  step();
  EXPECT_TRUE(take().empty());
}

TEST_F(Lifecycle, ReparentingKeepsWorldPoseAndRefusesCycles) {
  auto* a = engine().createObject("A");
  auto* b = engine().createObject("B", a);
  auto* c = engine().createObject("C");
  a->transform().setPosition({1, 2, 0});
  a->transform().setEulerAngles({0, 0, 90});
  c->transform().setPosition({5, 0, 0});
  // C has to end with the local position (-2, -4, 0): turned by 90 degrees that is (4, -2, 0), and
  // A's position (1, 2, 0) brings it to (5, 0, 0).
  EXPECT_TRUE(c->setParent(b, true));
  EXPECT_NEAR(glm::distance(c->transform().position(), Vec3(5, 0, 0)), 0, 1e-5);
  EXPECT_EQ(c->root(), a);
  EXPECT_EQ(a->findChild("B"), b);
  EXPECT_EQ(b->child(0), c);
  EXPECT_EQ(c->path(), "A/B/C");

  // C hangs below A by now, so either of these moves would close a loop; setParent() returns false
  // and A stays a root.
  EXPECT_FALSE(a->setParent(c));
  EXPECT_FALSE(a->setParent(a));
  EXPECT_TRUE(loggedContaining("descendant") || loggedContaining("own"));
  EXPECT_EQ(a->parent(), nullptr);
}

TEST_F(Lifecycle, TagSearchesSeeOnlyActiveObjects) {
  auto* a = engine().createObject("A");
  auto* b = engine().createObject("B");
  a->setTag("hp");
  b->setTag("hp");
  b->setActive(false);
  EXPECT_EQ(engine().findAllWithTag("hp"), std::vector<SceneObject*>{a});
  EXPECT_EQ(engine().findWithTag("hp"), a);
  a->setActive(false);
  EXPECT_EQ(engine().findWithTag("hp"), nullptr);
}

}  // namespace
