#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EngineFixture.h"

using namespace engine;

namespace {

std::vector<std::string> gTicks;

class Ticker : public Component {
  QUIVER_COMPONENT(Ticker)
 public:
  std::function<void(Ticker&)> onUpdate;
  void update() override {
    gTicks.push_back(object().name());
    if (onUpdate) onUpdate(*this);
  }
};
class Quiet : public Component {
  QUIVER_COMPONENT(Quiet)
};

// What a walk of the whole tree finds: the list the engine keeps must always equal it.
std::vector<std::string> scanned(Engine& engine) {
  std::vector<std::string> out;
  engine.forEachObject([&](SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    for (Ticker* t : o.getComponents<Ticker>()) out.push_back(t->object().name());
  });
  return out;
}
std::vector<std::string> listed(Engine& engine) {
  std::vector<std::string> out;
  for (Ticker* t : engine.activeComponents<Ticker>()) out.push_back(t->object().name());
  return out;
}

class ComponentLists : public testing_support::EngineFixture {
 protected:
  ComponentLists() { gTicks.clear(); }
  SceneObject* make(const char* name, SceneObject* parent = nullptr, bool quietFirst = false) {
    SceneObject* o = engine().createObject(name, parent);
    if (quietFirst) o->addComponent<Quiet>();
    o->addComponent<Ticker>();
    return o;
  }
  SceneObject* at(const char* path) { return engine().findByPath(path); }
};

// Each change is followed by a frame; after it the kept list, the tree walk and
// the order of ticks must all agree (a disabled ticker is listed but not ticked).
TEST_F(ComponentLists, KeptListsFollowEveryChangeInHierarchyOrder) {
  // The list exists before anything is made, so every later change must reach it.
  EXPECT_TRUE(listed(engine()).empty());
  struct Change {
    const char* what;
    std::function<void()> apply;
    std::vector<std::string> want;  // listed, in order
  };
  const std::vector<Change> changes = {
      {"made in order", [&] { make("a"), make("b"), make("c"); }, {"a", "b", "c"}},
      {"child of the first", [&] { make("a1", at("a"), true); }, {"a", "a1", "b", "c"}},
      {"moved under the last", [&] { at("a/a1")->setParent(at("c")); }, {"a", "b", "c", "a1"}},
      {"root moved under a child", [&] { at("a")->setParent(at("c/a1")); }, {"b", "c", "a1", "a"}},
      {"subtree switched off", [&] { at("c")->setActive(false); }, {"b"}},
      {"made under an inactive object", [&] { make("c2", at("c")); }, {"b"}},
      {"subtree switched on", [&] { at("c")->setActive(true); }, {"b", "c", "a1", "a", "c2"}},
      {"component disabled", [&] { at("b")->getComponent<Ticker>()->setEnabled(false); },
       {"b", "c", "a1", "a", "c2"}},
      {"component removed", [&] { at("c/a1")->removeComponent(at("c/a1")->getComponent<Ticker>()); },
       {"b", "c", "a", "c2"}},
      {"second one on an object", [&] { at("b")->addComponent<Ticker>(); }, {"b", "b", "c", "a", "c2"}},
      {"off and on in one frame", [&] { at("c")->setActive(false), at("c")->setActive(true); },
       {"b", "b", "c", "a", "c2"}},
      {"subtree destroyed", [&] { engine().destroy(at("c/a1")); }, {"b", "b", "c", "c2"}},
      {"built in one go", [&] {
         engine().beginBuild();
         make("d", nullptr, true);
         make("d1", at("d"));
         engine().endBuild();
       }, {"b", "b", "c", "c2", "d", "d1"}},
  };
  for (const Change& change : changes) {
    change.apply();
    EXPECT_EQ(listed(engine()), change.want) << change.what;
    EXPECT_EQ(listed(engine()), scanned(engine())) << change.what;
    gTicks.clear();
    step();
    std::vector<std::string> ticking;
    for (Ticker* t : engine().activeComponents<Ticker>())
      if (t->isLive()) ticking.push_back(t->object().name());
    EXPECT_EQ(gTicks, ticking) << change.what;
  }
}

TEST_F(ComponentLists, AListAskedForLateHoldsWhatIsAlreadyThere) {
  make("a");
  make("b", at("a"));
  at("a")->setActive(false);
  make("c");
  EXPECT_EQ(engine().findComponents<Quiet>().size(), 0u);
  EXPECT_EQ(listed(engine()), (std::vector<std::string>{"c"}));
  at("a")->setActive(true);
  EXPECT_EQ(listed(engine()), (std::vector<std::string>{"a", "b", "c"}));
}

// A destroyed subtree leaves searches at once, in the same frame, and a tick
// that destroys a later object keeps that object from ticking.
TEST_F(ComponentLists, ADestroyedSubtreeLeavesAtOnce) {
  make("a");
  make("b");
  make("b1", at("b"));
  step();
  at("a")->getComponent<Ticker>()->onUpdate = [&](Ticker& t) {
    engine().destroy(engine().findByPath("b"));
    EXPECT_EQ(listed(engine()), (std::vector<std::string>{"a"}));
    t.onUpdate = nullptr;
  };
  gTicks.clear();
  step();
  EXPECT_EQ(gTicks, (std::vector<std::string>{"a"}));
  EXPECT_EQ(listed(engine()), (std::vector<std::string>{"a"}));
}

// Walks see the list as it was when they began; what a call adds shows next time.
TEST_F(ComponentLists, AWalkTakesItsOwnCopy) {
  make("a");
  make("b");
  std::vector<std::string> seen;
  engine().forEachActive<Ticker>([&](Ticker& t) {
    seen.push_back(t.object().name());
    if (seen.size() == 1) {
      make("c");
      engine().destroy(at("b"));
      engine().forEachActive<Ticker>([&](Ticker& inner) { seen.push_back("inner " + inner.object().name()); });
    }
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "inner a", "inner c", "b"}));
}

}  // namespace
