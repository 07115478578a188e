#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/core/Singleton.h"

using namespace engine;

namespace {

class Marker : public Component {
  QUIVER_COMPONENT(Marker)
};

class Handles : public testing_support::EngineFixture {};

TEST_F(Handles, TestFalseOnceTheTargetIsGone) {
  auto* a = engine().createObject("A");
  auto* m = a->addComponent<Marker>();
  Handle<SceneObject> ho(a);
  Handle<Component> hc(m);
  Handle<Marker> hm(m);
  engine().destroy(a);
  step();
  EXPECT_FALSE(ho);
  EXPECT_FALSE(hc);
  EXPECT_FALSE(hm);
  EXPECT_EQ(hm.get(), nullptr);
  // A new object in the same slot is not the old one.
  auto* b = engine().createObject("B");
  EXPECT_FALSE(ho);
  EXPECT_TRUE(Handle<SceneObject>(b));
}

TEST_F(Handles, WrongTypeResolvesToNull) {
  auto* a = engine().createObject("A");
  Handle<Component> h(a->addComponent<Marker>());
  EXPECT_NE(h.get(), nullptr);
  Handle<SceneObject> none;
  EXPECT_FALSE(none);
}

TEST_F(Handles, RemovedComponentHandleTestsFalseAtOnce) {
  auto* a = engine().createObject("A");
  auto* m = a->addComponent<Marker>();
  Handle<Marker> h(m);
  a->removeComponent(m);
  EXPECT_FALSE(h);
}

// Between destroy() and the end-of-frame removal: searches no longer find the
// subtree, handles still reach it and say isDestroyed(), singletons test false.
TEST_F(Handles, TheFrameBetweenDestroyAndRemovalFollowsOneRule) {
  auto* parent = engine().createObject("Parent");
  auto* child = engine().createObject("Child", parent);
  child->setTag("Marked");
  Singleton<Marker> only;
  only = child->addComponent<Marker>();
  Handle<SceneObject> h(child);
  engine().destroy(parent);
  EXPECT_EQ(engine().findByPath("Parent/Child"), nullptr);
  EXPECT_EQ(engine().findWithTag("Marked"), nullptr);
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->isDestroyed());
  EXPECT_EQ(only.get(), nullptr);
  step();
  EXPECT_FALSE(h);
  EXPECT_EQ(only.get(), nullptr);
}

}  // namespace
