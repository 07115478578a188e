/*
 * Loads one small scene from JSON text, steps the engine and compares what dumpObjects() returns
 * with values worked out by hand. The fixture registers the test component types before a scene is
 * loaded, and the tests share the same scene text. They cover the content of a dump, its
 * repeatability in a second engine, and its state between destroy() and the next step.
 */
#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "TempAssets.h"
#include "TestTypes.h"
#include "engine/data/Loader.h"
#include "engine/data/ObjectDump.h"

using namespace engine;

namespace {

class Dump : public testing_support::EngineFixture {
 protected:
  Dump() { datatest::registerTestTypes(); }
  // Root's gadget refers to Arm, which comes later in the text, so these references can only
  // resolve once the children exist.
  static constexpr const char* kScene = R"({"objects": [
    {"name": "Root", "tag": "Player", "position": [1, 0, 0], "euler": [0, 0, 90], "components": [
      {"type": "Gadget", "speed": 0.1, "target": "Root/Arm", "peer": {"object": "Root/Arm", "component": "Gadget"}}],
     "children": [
      {"name": "Arm", "position": [2, 0, 0], "euler": [0, 0, 10], "components": [{"type": "Gadget", "enabled": false}]},
      {"name": "Off", "active": false}]}]})";
  testing_support::TempAssets assets;
};

TEST_F(Dump, ObjectsWithWorldAndLocalPosesAndEveryField) {
  ASSERT_EQ(loadSceneJson(kScene), "");
  step(2);
  const Json objects = dumpObjects(engine());
  ASSERT_EQ(objects.size(), 3u);  // depth first: Root, Arm, Off
  const Json& root = objects[0];
  const Json& arm = objects[1];
  EXPECT_EQ(root["path"], "Root");
  EXPECT_EQ(arm["path"], "Root/Arm");
  EXPECT_EQ(objects[2]["path"], "Root/Off");
  EXPECT_EQ(root["id"], engine().findByPath("Root")->id());
  EXPECT_EQ(root["tag"], "Player");
  EXPECT_EQ(arm["tag"], "Untagged");
  EXPECT_EQ(objects[2]["active"], false);
  EXPECT_EQ(arm["active"], true);
  // Arm sits 2 along the root's x, which the root's quarter turn points up.
  EXPECT_EQ(arm["position"], Json::array({1.0, 2.0, 0.0}));
  // euler stays local while worldEuler includes the parent's turn: 90 + 10 = 100.
  EXPECT_EQ(arm["euler"], Json::array({0.0, 0.0, 10.0}));
  EXPECT_EQ(arm["worldEuler"], Json::array({0.0, 0.0, 100.0}));

  const Json& gadget = root["components"][0];
  EXPECT_EQ(gadget["type"], "Gadget");
  EXPECT_EQ(gadget["enabled"], true);
  // Widened to double, 0.1f would print as 0.10000000149011612.
  EXPECT_EQ(gadget["speed"].dump(), "0.1");  // a float in its own shortest form
  EXPECT_EQ(gadget["ticks"], 2);  // run-time state is shown too
  EXPECT_EQ(gadget["target"], (Json{{"path", "Root/Arm"}, {"id", arm["id"]}}));
  EXPECT_EQ(gadget["peer"], (Json{{"path", "Root/Arm"}, {"id", arm["id"]}, {"component", "Gadget"}}));
  EXPECT_TRUE(gadget["follow"].is_null());
  EXPECT_TRUE(gadget["spawn"].is_null());
  EXPECT_EQ(arm["components"][0]["enabled"], false);
  // Every registered field is present.
  const TypeInfo* info = TypeRegistry::instance().find("Gadget");
  // contains() also accepts a field whose value is null, so unset references still count as
  // present.
  for (auto& f : info->fields) EXPECT_TRUE(gadget.contains(f.name)) << f.name;
}

TEST_F(Dump, IsTheSameInEveryRun) {
  ASSERT_EQ(loadSceneJson(kScene), "");
  step(3);
  const std::string first = dumpObjects(engine()).dump();
  // The dump includes object ids, so equal text also requires a fresh engine to hand out the same
  // ids.
  engine_.reset();
  engine_ = std::make_unique<Engine>();
  ASSERT_EQ(engine::loadSceneJson(engine(), kScene, "test.json"), "");
  step(3);
  EXPECT_EQ(dumpObjects(engine()).dump(), first);
}

TEST_F(Dump, LeavesOutObjectsOnTheirWayOut) {
  ASSERT_EQ(loadSceneJson(kScene), "");
  engine().destroy(engine().findByPath("Root/Arm"));
  // No step() comes before this, so the dump itself must skip an object that is destroyed but not
  // yet removed.
  const Json objects = dumpObjects(engine());
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[1]["path"], "Root/Off");
}

}  // namespace
