/*
 * Loads UI from JSON scene text and checks both that a good menu works and that bad data is
 * refused with a useful message. loadSceneJson returns an empty string on success and the error
 * text otherwise. The menu test goes on to tap the loaded button, read the slider and write the
 * bindings back through the type registry, so it covers the path from text to live objects and
 * back to JSON. The error cases put one faulty component into a small scene that is otherwise
 * valid.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/data/Loader.h"

using namespace engine;
using ui_test::UiFixture;
using ui_test::UiProbe;

namespace {

// A small menu as scene data: a button calling two operations, a hidden panel
// it opens, a slider and a label.
const char* kMenu = R"({
  "objects": [
    {"name": "Manager", "components": [{"type": "UiProbe"}]},
    {"name": "Canvas", "components": [{"type": "Canvas", "sortingOrder": 3}], "children": [
      {"name": "Play", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [300, 200],
         "sizeDelta": [240, 90]},
        {"type": "Image", "color": "#3080e0", "shape": "Rounded", "cornerRadius": 20},
        {"type": "Button", "onClick": [
          {"target": "Manager", "component": "UiProbe", "operation": "Add", "arg": 3},
          {"target": "#shop", "component": "SceneObject", "operation": "SetActive", "arg": 1}
        ]}
      ], "children": [
        {"name": "Label", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
          {"type": "Text", "text": "Play", "fontSize": 48, "bold": true, "color": [1, 1, 1]}
        ]}
      ]},
      {"name": "Shop", "id": "shop", "active": false, "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "Image", "color": [0, 0, 0, 0.6], "raycastTarget": true}
      ]},
      {"name": "Health", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, 400], "sizeDelta": [600, 30]},
        {"type": "Slider", "value": 75, "maxValue": 50, "wholeNumbers": true, "fill": "Canvas/Health/Fill"}
      ], "children": [
        {"name": "Fill", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
          {"type": "Image", "color": "#40c040"}
        ]}
      ]}
    ]}
  ]
})";

// One tap on Play must run both of its bindings: the first reaches the probe on Manager, the
// second shows the Shop panel, which the scene starts as inactive.
TEST_F(UiFixture, MenuFromSceneData) {
  ASSERT_EQ(loadSceneJson(kMenu), "");
  step();
  SceneObject* play = engine().findByPath("Canvas/Play");
  SceneObject* shop = engine().findByPath("Canvas/Shop");
  // Stops here if a path was not found, since the lines below use both pointers.
  ASSERT_TRUE(play && shop);
  tap(ui().screenCenter(*play));
  EXPECT_EQ(takeCalls(), std::vector<std::string>{"Manager.Add(3)"});
  EXPECT_TRUE(shop->activeSelf());
  // Shop stretches over the whole canvas, comes after Play among the children and has
  // raycastTarget set, so once shown it takes the hit at the button's centre.
  EXPECT_EQ(ui().hitTest(ui().screenCenter(*play)), shop) << "the opened panel blocks the button";

  auto* slider = engine().findByPath("Canvas/Health")->getComponent<Slider>();
  // The data gives value 75 before maxValue 50. Loading accepts that order, and the value reads as
  // 50, the top of the range.
  EXPECT_FLOAT_EQ(slider->value(), 50);
  // The fill shows the value through its right anchor. A slider at its maximum gives 1, a full
  // bar.
  EXPECT_FLOAT_EQ(engine().findByPath("Canvas/Health/Fill")->getComponent<RectTransform>()->anchorMax.x, 1);

  auto* button = play->getComponent<Button>();
  // Writes the field the way a dump would. Targets come out as paths whatever form they were
  // loaded from, so "#shop" in the scene becomes "Canvas/Shop" here.
  const Json bindings = TypeRegistry::instance().of(*button)->field("onClick")->write(*button);
  ASSERT_EQ(bindings.size(), 2u);
  EXPECT_EQ(bindings[0]["target"]["path"], "Manager");
  EXPECT_EQ(bindings[0]["operation"], "Add");
  EXPECT_EQ(bindings[0]["arg"], 3);
  EXPECT_EQ(bindings[1]["target"]["path"], "Canvas/Shop");
  EXPECT_EQ(bindings[1]["component"], "SceneObject");
  auto* label = engine().findByPath("Canvas/Play/Label")->getComponent<Text>();
  EXPECT_EQ(label->text(), "Play");
  EXPECT_TRUE(label->bold);
}

struct BadCase {
  const char* what;
  // Inserted as it stands into the scene text, so it has to be one complete JSON object.
  const char* component;  // JSON of one component
  // Matched as a substring, which leaves the rest of the message, such as where the fault is, free
  // to change.
  const char* expected;   // part of the error
  friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }
};

class BadUiData : public UiFixture, public testing::WithParamInterface<BadCase> {};

// A failed load must not leave its objects behind, so the canvas must not be found afterwards.
TEST_P(BadUiData, StopsTheLoadWithAReason) {
  const BadCase c = GetParam();
  // Target carries a real UiProbe, so a case that names it correctly fails for its own fault and
  // not for a missing object. The component under test joins the Canvas on the same object.
  const std::string scene = std::string(R"({"objects": [{"name": "Target", "components": [{"type": "UiProbe"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}, )") + c.component + "]}]}";
  const std::string error = loadSceneJson(scene);
  // A load that wrongly succeeds returns an empty string, which contains none of the expected
  // texts, so it fails here too.
  EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
  EXPECT_EQ(engine().findByPath("Canvas"), nullptr);
}

// Bindings are checked while loading: component, operation, argument and target must make sense
// before any click. An argument of 1.5 is refused rather than rounded, and a misspelt key is an
// error rather than ignored. "SceneObject" is accepted as a component name but has its own
// operations, so "Hide" is refused there. The last three cases cover values outside a fixed set or
// range, such as a font size of 4000 where 512 is the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadUiData,
    testing::Values(
        BadCase{"unknown component",
                R"({"type": "Button", "onClick": [{"target": "Target", "component": "Nope", "operation": "Add"}]})",
                "unknown component type \"Nope\""},
        BadCase{"unknown operation",
                R"({"type": "Button", "onClick": [{"target": "Target", "component": "UiProbe", "operation": "Fly"}]})",
                "UiProbe has no operation \"Fly\""},
        BadCase{"SceneObject operation",
                R"({"type": "Button", "onClick": [{"target": "Target", "component": "SceneObject", "operation": "Hide"}]})",
                "SceneObject has no operation \"Hide\""},
        BadCase{"no operation", R"({"type": "Button", "onClick": [{"target": "Target", "component": "UiProbe"}]})",
                "a binding needs \"operation\""},
        BadCase{"argument not whole",
                R"({"type": "Button", "onClick": [{"target": "Target", "component": "UiProbe", "operation": "Add",
                    "arg": 1.5}]})",
                "arg: expected a whole number"},
        BadCase{"misspelt key",
                R"({"type": "Button", "onClick": [{"target": "Target", "component": "UiProbe", "operation": "Add",
                    "argument": 1}]})",
                "unknown key \"argument\""},
        BadCase{"missing target object",
                R"({"type": "Button", "onClick": [{"target": "Nobody", "component": "UiProbe", "operation": "Add"}]})",
                "target"},
        BadCase{"not a list", R"({"type": "Button", "onClick": {"target": "Target"}})", "expected an array"},
        BadCase{"bad alignment", R"({"type": "Text", "alignment": "Middle"})", "expected an alignment"},
        BadCase{"bad shape", R"({"type": "Image", "shape": "Star"})", "\"Rect\", \"Rounded\" or \"Ellipse\""},
        BadCase{"font too big", R"({"type": "Text", "fontSize": 4000})", "4000 is out of range (1 to 512)"}));

}  // namespace
