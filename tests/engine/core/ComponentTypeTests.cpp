#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"

using namespace engine;

namespace {

// A small family of types: an abstract base, a declared type, a declared
// subclass, a subclass that declares no type of its own, and an unrelated type.
class Shape : public Component {
 public:
  virtual int sides() const = 0;
};
class Square : public Shape {
  QUIVER_COMPONENT(Square)
 public:
  int sides() const override { return 4; }
};
class Tile : public Square {
  QUIVER_COMPONENT(Tile)
};
class Plain : public Square {};  // reports Square's type id
class Label : public Component {
  QUIVER_COMPONENT(Label)
};
// Not a component: an interface beside Component.
struct Tinted {
  virtual ~Tinted() = default;
};
class Lamp : public Component, public Tinted {
  QUIVER_COMPONENT(Lamp)
};

class ComponentTypes : public testing_support::EngineFixture {
 protected:
  template <class T>
  T* add(const char* name) {
    return engine().createObject(name)->addComponent<T>();
  }
};

struct Found {
  bool shape, square, tile, plain, label, tinted;
};

Found lookUp(const SceneObject& o) {
  return {o.getComponent<Shape>() != nullptr, o.getComponent<Square>() != nullptr,
          o.getComponent<Tile>() != nullptr,  o.getComponent<Plain>() != nullptr,
          o.getComponent<Label>() != nullptr, o.getComponent<Tinted>() != nullptr};
}

Found lookUpByHandle(Component* c) {
  return {Handle<Shape>(componentCast<Shape>(c)).get() != nullptr,
          Handle<Square>(componentCast<Square>(c)).get() != nullptr,
          Handle<Tile>(componentCast<Tile>(c)).get() != nullptr,
          Handle<Plain>(componentCast<Plain>(c)).get() != nullptr,
          Handle<Label>(componentCast<Label>(c)).get() != nullptr,
          componentCast<Tinted>(c) != nullptr};
}

void expectFound(const Found& got, const Found& want, const std::string& what) {
  EXPECT_EQ(got.shape, want.shape) << what << ": Shape";
  EXPECT_EQ(got.square, want.square) << what << ": Square";
  EXPECT_EQ(got.tile, want.tile) << what << ": Tile";
  EXPECT_EQ(got.plain, want.plain) << what << ": Plain";
  EXPECT_EQ(got.label, want.label) << what << ": Label";
  EXPECT_EQ(got.tinted, want.tinted) << what << ": Tinted";
}

// Each look-up is asked twice (the second answer comes from what the first
// remembered), and the undeclared subclass is added between the rounds, so a
// remembered answer about its base's id must not leak to it or from it.
TEST_F(ComponentTypes, LookUpsFindExactlyTheTypesAComponentIs) {
  auto* square = add<Square>("square");
  auto* tile = add<Tile>("tile");
  auto* label = add<Label>("label");
  auto* lamp = add<Lamp>("lamp");
  const Found squareIs{true, true, false, false, false, false};
  const Found tileIs{true, true, true, false, false, false};
  const Found labelIs{false, false, false, false, true, false};
  const Found lampIs{false, false, false, false, false, true};
  for (int round = 0; round < 2; ++round) {
    const std::string r = " round " + std::to_string(round);
    expectFound(lookUp(square->object()), squareIs, "Square" + r);
    expectFound(lookUp(tile->object()), tileIs, "Tile" + r);
    expectFound(lookUp(label->object()), labelIs, "Label" + r);
    expectFound(lookUp(lamp->object()), lampIs, "Lamp" + r);
    expectFound(lookUpByHandle(square), squareIs, "Square by handle" + r);
    expectFound(lookUpByHandle(tile), tileIs, "Tile by handle" + r);
    expectFound(lookUpByHandle(lamp), lampIs, "Lamp by handle" + r);
    if (round == 0) add<Plain>("plain");
  }
  auto* plain = engine().findByPath("plain")->getComponent<Square>();
  ASSERT_NE(plain, nullptr);
  const Found plainIs{true, true, false, true, false, false};
  expectFound(lookUp(plain->object()), plainIs, "Plain");
  expectFound(lookUpByHandle(plain), plainIs, "Plain by handle");
  expectFound(lookUp(square->object()), squareIs, "Square after Plain");
  EXPECT_EQ(plain->object().getComponent<Shape>()->sides(), 4);
}

TEST_F(ComponentTypes, SeveralComponentsOnOneObjectAreFoundInOrder) {
  auto* o = engine().createObject("o");
  o->addComponent<Label>();
  auto* tile = o->addComponent<Tile>();
  auto* square = o->addComponent<Square>();
  EXPECT_EQ(o->getComponent<Square>(), tile);
  EXPECT_EQ(o->getComponent<Tile>(), tile);
  EXPECT_EQ(o->getComponents<Shape>(), (std::vector<Shape*>{tile, square}));
  o->removeComponent(tile);
  EXPECT_EQ(o->getComponent<Square>(), square);
  EXPECT_EQ(o->getComponent<Tile>(), nullptr);
}

TEST_F(ComponentTypes, HandlesTellObjectsAndComponentsApart) {
  auto* label = add<Label>("label");
  SceneObject* o = &label->object();
  // The same slot table holds both kinds: a handle of one kind never resolves to the other.
  Handle<SceneObject> objectHandle(o);
  Handle<Component> componentHandle(label);
  EXPECT_EQ(objectHandle.get(), o);
  EXPECT_EQ(componentHandle.get(), label);
  EXPECT_EQ(Handle<Label>(componentCast<Label>(componentHandle.get())).get(), label);
  EXPECT_EQ(Handle<Square>(componentCast<Square>(componentHandle.get())).get(), nullptr);
  EXPECT_EQ(trackedCast<SceneObject>(static_cast<Tracked*>(label)), nullptr);
  EXPECT_EQ(trackedCast<Component>(static_cast<Tracked*>(o)), nullptr);
  EXPECT_EQ(trackedCast<Label>(static_cast<Tracked*>(o)), nullptr);
}

}  // namespace

namespace {

struct Counting : System {};
struct Special : Counting {};
struct Other : System {};

// system<T>() keeps its answers; a system added later is found all the same,
// as the first that is a T, in one engine and not another.
TEST(SystemLookUps, AnswersFollowSystemsAddedLater) {
  Engine a;
  EXPECT_EQ(a.system<Counting>(), nullptr);
  EXPECT_EQ(a.system<Special>(), nullptr);
  Special& special = a.addSystem(std::make_unique<Special>());
  EXPECT_EQ(a.system<Counting>(), &special) << "a subclass answers for its base";
  EXPECT_EQ(a.system<Special>(), &special);
  a.addSystem(std::make_unique<Counting>());
  EXPECT_EQ(a.system<Counting>(), &special) << "still the first one";
  EXPECT_EQ(a.system<Other>(), nullptr);
  Other& other = a.addSystem(std::make_unique<Other>());
  EXPECT_EQ(a.system<Other>(), &other);

  Engine b;
  EXPECT_EQ(b.system<Other>(), nullptr) << "each engine has its own answers";
  EXPECT_EQ(a.system<Other>(), &other);
}

}  // namespace
