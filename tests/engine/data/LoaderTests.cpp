/*
 * Checks that scene and template JSON turns into the right live objects: field values, references,
 * poses and the order of creation. The constructor writes a shape and two templates; the tests
 * then load scenes through the fixture, or look up a template with templateNamed and copy it with
 * instantiate, and inspect the resulting tree. References written inside a template must resolve
 * within each copy. Some tests rewrite an asset between copies to see that cached lookups are
 * renewed.
 */
#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "TempAssets.h"
#include "TestTypes.h"
#include "engine/data/Loader.h"

using namespace engine;
using datatest::Gadget;
using datatest::Marker;

namespace {

class Loader : public testing_support::EngineFixture {
 protected:
  // Bow is a chain of Bow, Grip and String with a Gadget at both ends, so its references run up
  // and down the tree, by path as in Bow/Grip/String and by id as in #string. Its position (1, 2,
  // 0) and its 90 degree turn are the defaults that later tests see kept or replaced.
  Loader() {
    datatest::registerTestTypes();
    assets.write("shapes/basic.json", R"({"Tri": {"sides": 3}})");
    // A template whose parts refer to each other and to the root.
    assets.write("templates/Bow.json", R"({
      "name": "Bow", "tag": "weapon", "position": [1, 2, 0], "euler": [0, 0, 90],
      "components": [{"type": "Gadget", "speed": 3, "target": "#string", "list": ["Bow", "Bow/Grip/String"]}],
      "children": [{"name": "Grip", "position": [0, 1, 0], "children": [
        {"name": "String", "id": "string", "components": [
          {"type": "Marker", "value": 5},
          {"type": "Gadget", "peer": "Bow", "marker": "#string", "follow": "Bow"}]}]}]})");
    // Refers to itself by name: copies may spawn more copies.
    assets.write("templates/Spawner.json",
                 R"({"name": "Spawner", "components": [{"type": "Gadget", "spawn": "Spawner"}]})");
  }
  SceneObject* at(const std::string& path) { return engine().findByPath(path); }
  testing_support::TempAssets assets;
};

TEST_F(Loader, SetsEveryKindOfField) {
  // Holder refers to Other and Other/Child before they appear in the list, so references may point
  // forward.
  ASSERT_EQ(loadSceneJson(R"({"gravity": [0, -18], "objects": [
    {"name": "Holder", "id": "h", "tag": "Player", "position": [1, 2], "euler": 30, "scale": [2, 2],
     "components": [{"type": "Gadget", "enabled": false, "speed": 1.5, "count": 7, "flag": true, "label": "hi",
                     "size": [3, 4], "offset": [1, 2, 3], "tint": "#ff000080", "target": "Other/Child",
                     "follow": "#h", "peer": {"object": "Other", "component": "Gadget"}, "marker": "Other/Child",
                     "spawn": "Spawner", "shape": "Tri", "list": [null, "#h"], "weights": [0.5, 2]}]},
    {"name": "Other", "active": false, "components": [{"type": "Gadget", "target": null}],
     "children": [{"name": "Child", "components": [{"type": "Marker"}]}]}]})"),
            "");
  SceneObject* h = at("Holder");
  SceneObject* other = at("Other");
  ASSERT_TRUE(h && other);
  auto* g = h->getComponent<Gadget>();
  ASSERT_TRUE(g);
  EXPECT_FALSE(g->enabled());
  EXPECT_EQ(h->tag(), "Player");
  // Two numbers leave z at 0 for a position but at 1 for the scale below, and a lone number for
  // euler is the turn about z.
  EXPECT_EQ(h->transform().localPosition(), Vec3(1, 2, 0));
  EXPECT_NEAR(h->transform().localEulerAngles().z, 30, 1e-4);
  EXPECT_EQ(h->transform().localScale(), Vec3(2, 2, 1));
  EXPECT_FALSE(other->activeSelf());
  EXPECT_FLOAT_EQ(g->speed, 1.5f);
  EXPECT_EQ(g->count, 7);
  EXPECT_TRUE(g->flag);
  EXPECT_EQ(g->label, "hi");
  EXPECT_EQ(g->size, Vec2(3, 4));
  EXPECT_EQ(g->offset, Vec3(1, 2, 3));
  // The last two hex digits are alpha: 80 is 128 out of 255.
  EXPECT_NEAR(g->tint.a, 128 / 255.f, 1e-6);
  EXPECT_EQ(g->target.get(), at("Other/Child"));
  // #h is Holder's own id, so a component may refer to its own object; follow takes that object's
  // transform, not the object itself.
  EXPECT_EQ(g->follow.get(), &h->transform());
  EXPECT_EQ(g->peer.get(), other->getComponent<Gadget>());
  EXPECT_EQ(g->marker.get(), at("Other/Child")->getComponent<Marker>());
  EXPECT_TRUE(g->spawn);
  EXPECT_EQ(g->spawn.name, "Spawner");
  ASSERT_TRUE(g->shape);
  EXPECT_EQ(g->shape->sides, 3);
  ASSERT_EQ(g->list.size(), 2u);
  // A null entry keeps its slot as an empty reference, so the entries after it do not move up.
  EXPECT_FALSE(g->list[0]);
  EXPECT_EQ(g->list[1].get(), h);
  EXPECT_EQ(g->weights, (std::vector<float>{0.5f, 2}));
  EXPECT_FALSE(other->getComponent<Gadget>()->target);
}

TEST_F(Loader, EveryObjectIsBuiltBeforeAnyCreationCall) {
  // The first object's creation call sees the later object's field already set.
  ASSERT_EQ(loadSceneJson(R"({"objects": [
    {"name": "Early", "components": [{"type": "Gadget", "peer": "Late"}]},
    {"name": "Late", "position": [4, 0, 0], "components": [{"type": "Gadget", "speed": 9}]}]})"),
            "");
  EXPECT_FLOAT_EQ(at("Early")->getComponent<Gadget>()->peerSpeedAtAwake, 9);
  EXPECT_EQ(at("Late")->getComponent<Gadget>()->positionAtAwake, Vec3(4, 0, 0));
}

TEST_F(Loader, TemplateCopiesInASceneTakeTheirOverrides) {
  // Left replaces the name, the position and two Gadget fields; Right changes its name, id and
  // active flag. Whatever a copy does not mention comes from the template. User reaches into Left
  // by path, using the new name, and finds Right by the id given in the scene.
  ASSERT_EQ(loadSceneJson(R"({"objects": [
    {"name": "Rack", "position": [10, 0, 0], "children": [
      {"template": "Bow", "name": "Left", "position": [-1, 0, 0], "overrides": {"Gadget": {"speed": 8, "label": "L"}}},
      {"template": "Bow", "name": "Right", "id": "right", "active": false}]},
    {"name": "User", "components": [{"type": "Gadget", "target": "Rack/Left/Grip/String", "peer": "#right"}]}]})"),
            "");
  SceneObject* left = at("Rack/Left");
  SceneObject* right = at("Rack/Right");
  ASSERT_TRUE(left && right);
  EXPECT_EQ(left->tag(), "weapon");
  EXPECT_EQ(left->transform().localPosition(), Vec3(-1, 0, 0));
  EXPECT_NEAR(left->transform().localEulerAngles().z, 90, 1e-4);  // the template's own turn stays
  EXPECT_EQ(right->transform().localPosition(), Vec3(1, 2, 0));   // and so does its position
  EXPECT_FALSE(right->activeSelf());
  EXPECT_FLOAT_EQ(left->getComponent<Gadget>()->speed, 8);
  EXPECT_EQ(left->getComponent<Gadget>()->label, "L");
  EXPECT_FLOAT_EQ(right->getComponent<Gadget>()->speed, 3);

  // References inside each copy point into that copy.
  for (SceneObject* copy : {left, right}) {
    // Goes to Grip and then String by index, which works whatever name the copy's root was given.
    SceneObject* string = copy->child(0)->child(0);
    auto* rootGadget = copy->getComponent<Gadget>();
    auto* stringGadget = string->getComponent<Gadget>();
    EXPECT_EQ(rootGadget->target.get(), string);
    // The template wrote Bow and Bow/Grip/String, yet these copies are called Left and Right: a
    // path inside a template starts from the template's own root name, not from the name of the
    // copy.
    EXPECT_EQ(rootGadget->list[0].get(), copy);
    EXPECT_EQ(rootGadget->list[1].get(), string);
    // The template gives peer just the path Bow; because the field holds a component, the Gadget
    // on that object is what it receives.
    EXPECT_EQ(stringGadget->peer.get(), rootGadget);
    EXPECT_EQ(stringGadget->marker.get(), string->getComponent<Marker>());
    EXPECT_EQ(stringGadget->follow.get(), &copy->transform());
  }
  auto* user = at("User")->getComponent<Gadget>();
  EXPECT_EQ(user->target.get(), at("Rack/Left/Grip/String"));
  EXPECT_EQ(user->peer.get(), right->getComponent<Gadget>());
}

TEST_F(Loader, CopiesAtRunTimeAreFreshTrees) {
  ASSERT_EQ(loadSceneJson(R"({"objects": [{"name": "Parent", "position": [0, 10, 0]}]})"), "");
  TemplateRef bow = templateNamed("Bow");
  ASSERT_TRUE(bow);

  SceneObject* own = instantiate(bow);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->parent(), nullptr);
  EXPECT_EQ(own->transform().position(), Vec3(1, 2, 0));

  SceneObject* child = instantiate(bow, at("Parent"));
  ASSERT_TRUE(child);
  EXPECT_EQ(child->parent(), at("Parent"));
  EXPECT_EQ(child->transform().position(), Vec3(1, 12, 0));  // the template's pose, under the parent

  const Quat turn = eulerToQuat(Vec3(0, 0, 45));
  // A pose passed in replaces the template's: the turn ends at 45, neither the template's 90 nor
  // the sum of 135.
  SceneObject* placed = instantiate(bow, Vec3(5, 5, 0), turn, at("Parent"));
  ASSERT_TRUE(placed);
  auto* g = placed->getComponent<Gadget>();
  EXPECT_EQ(g->positionAtAwake, Vec3(5, 5, 0));  // the pose is there at creation
  EXPECT_NEAR(placed->transform().eulerAngles().z, 45, 1e-3);

  // Each copy's references point into itself, never into an earlier copy.
  for (SceneObject* copy : {own, child, placed}) {
    SceneObject* string = copy->child(0)->child(0);
    EXPECT_EQ(copy->getComponent<Gadget>()->target.get(), string);
    EXPECT_EQ(string->getComponent<Gadget>()->peer.get(), copy->getComponent<Gadget>());
  }
  EXPECT_NE(own->child(0)->child(0), child->child(0)->child(0));
  // The creation call has already run inside instantiate, as positionAtAwake shows, but the start
  // call waits for the next step.
  EXPECT_FALSE(g->started());
  step();
  EXPECT_TRUE(g->started());
}

TEST_F(Loader, TemplatesMayNameThemselves) {
  TemplateRef spawner = templateNamed("Spawner");
  ASSERT_TRUE(spawner);
  SceneObject* first = instantiate(spawner);
  ASSERT_TRUE(first);
  // The second copy is made from the reference held by the first. A template that lists itself as
  // a child would never end and is refused, but a spawn field just stores a reference, and nothing
  // is copied until someone asks.
  SceneObject* second = instantiate(first->getComponent<Gadget>()->spawn);
  ASSERT_TRUE(second);
  EXPECT_NE(first, second);
}

TEST_F(Loader, TemplatesAreReadAgainAfterTheCacheIsCleared) {
  EXPECT_FLOAT_EQ(instantiate(templateNamed("Bow"))->getComponent<Gadget>()->speed, 3);
  // No separate clear call stands between this write and the next lookup; the test counts on the
  // write itself to make the new text visible.
  assets.write("templates/Bow.json", R"({"name": "Bow", "components": [{"type": "Gadget", "speed": 4}]})");
  EXPECT_FLOAT_EQ(instantiate(templateNamed("Bow"))->getComponent<Gadget>()->speed, 4);
}

// Copies reuse what earlier copies looked up by name, until the asset cache is
// cleared: then a copy finds the assets and templates as they are now.
TEST_F(Loader, CopiesLookNamesUpAgainAfterTheCacheIsCleared) {
  assets.write("templates/Shaped.json",
               R"({"name": "Shaped", "components": [{"type": "Gadget", "shape": "Tri", "spawn": "Bow"}]})");
  TemplateRef shaped = templateNamed("Shaped");
  ASSERT_TRUE(shaped);
  for (int i = 0; i < 2; ++i) {
    SceneObject* copy = instantiate(shaped);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getComponent<Gadget>()->shape->sides, 3);
    // Comparing data and not names shows that both copies hold the one cached template.
    EXPECT_EQ(copy->getComponent<Gadget>()->spawn.data, templateNamed("Bow").data);
  }
  const auto firstBow = templateNamed("Bow").data;

  assets.write("shapes/basic.json", R"({"Tri": {"sides": 5}})");
  // shaped was looked up before the write and is used again as it is: the held reference stays
  // usable, while the shape and the template it names are looked up anew.
  SceneObject* copy = instantiate(shaped);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->getComponent<Gadget>()->shape->sides, 5);
  EXPECT_EQ(copy->getComponent<Gadget>()->spawn.data, templateNamed("Bow").data);
  // Bow.json was not rewritten, yet its data is new, because the clearing drops cached templates
  // along with the changed shapes.
  EXPECT_NE(copy->getComponent<Gadget>()->spawn.data, firstBow);

  assets.write("shapes/basic.json", R"({"Square": {"sides": 4}})");
  // Tri is gone now, so the whole copy is refused; it is neither made with an empty shape nor
  // given the one found earlier.
  EXPECT_EQ(instantiate(shaped), nullptr);
  EXPECT_TRUE(loggedContaining("cannot copy template \"Shaped\": " + assets.path("templates/Shaped.json") +
                               ": /components/0/shape: no shapes asset named \"Tri\""));
}

TEST_F(Loader, SceneSettingsGoToTheirHandlers) {
  Json seen;
  // A handler returns an empty string to accept the value or a reason to refuse it, and the loader
  // puts the file and /fog in front of that reason.
  registerSceneSetting("fog", [&](Engine&, const Json& v) {
    seen = v;
    return v.is_number() ? std::string() : std::string("expected a number");
  });
  EXPECT_EQ(loadSceneJson(R"({"fog": 0.5, "objects": []})"), "");
  EXPECT_EQ(seen, Json(0.5));
  EXPECT_EQ(loadSceneJson(R"({"fog": "thick"})"), "test.json: /fog: expected a number");
}

TEST_F(Loader, SceneFilesByNameAndPath) {
  assets.write("scenes/level.json", R"({"objects": [{"name": "Floor"}]})");
  // The engine's own switch by name depends on this loader, so it is installed before
  // loadSceneNow.
  installSceneLoader(engine());
  EXPECT_EQ(engine().loadSceneNow("level"), "");
  EXPECT_EQ(engine().activeSceneName(), "level");
  EXPECT_TRUE(at("Floor"));
  // loadSceneFile adds to what is there.
  EXPECT_EQ(loadSceneFile(engine(), assets.path("scenes/level.json")), "");
  // Both are called Floor: one came with the switch, the other was added beside it.
  EXPECT_EQ(engine().allObjects().size(), 2u);
  // The fixture's switch to a file by path replaces the scene, under the file's stem.
  EXPECT_EQ(loadScene(assets.path("scenes/level.json")), "");
  EXPECT_EQ(engine().activeSceneName(), "level");
  EXPECT_EQ(engine().allObjects().size(), 1u);
}

}  // namespace
