#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "EngineFixture.h"
#include "engine/core/Singleton.h"

using namespace engine;

namespace {

class Marker : public Component {
  QUIVER_COMPONENT(Marker)
};
class OtherMarker : public Component {
  QUIVER_COMPONENT(OtherMarker)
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

// A handle whose id names something of another type than its own (no
// constructor makes one: the id is written in directly).
template <class T>
Handle<T> handleTo(HandleId id) {
  Handle<T> h;
  static_assert(sizeof h == sizeof id && std::is_trivially_copyable_v<Handle<T>>);
  std::memcpy(static_cast<void*>(&h), &id, sizeof id);
  return h;
}

TEST_F(Handles, WrongTypeResolvesToNull) {
  auto* a = engine().createObject("A");
  auto* marker = a->addComponent<Marker>();
  auto* other = a->addComponent<OtherMarker>();
  EXPECT_EQ(handleTo<SceneObject>(marker->handleId()).get(), nullptr) << "a component is no object";
  EXPECT_EQ(handleTo<Marker>(a->handleId()).get(), nullptr) << "an object is no component";
  EXPECT_EQ(handleTo<Component>(a->handleId()).get(), nullptr) << "an object is no component";
  EXPECT_EQ(handleTo<Marker>(other->handleId()).get(), nullptr) << "another component type";
  EXPECT_FALSE(handleTo<Marker>(other->handleId()));
  // The same ids under their own types resolve.
  EXPECT_EQ(handleTo<SceneObject>(a->handleId()).get(), a);
  EXPECT_EQ(handleTo<Marker>(marker->handleId()).get(), marker);
  EXPECT_EQ(handleTo<Component>(other->handleId()).get(), other);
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
