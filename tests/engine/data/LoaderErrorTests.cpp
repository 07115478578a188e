/*
 * Feeds faulty scene and template JSON to the loader and compares the error text it returns, where
 * an empty string means success. The fixture first registers the test types and writes a small set
 * of assets, some sound and some broken, that the scenes refer to by name. Most scenes go in as
 * text through loadSceneJson, while other tests load by name or call parseJsonText and
 * checkTemplateJson directly. An error is expected to give the file, a JSON pointer to the faulty
 * value and the reason. After a refused scene the engine must hold no objects.
 */
#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "TempAssets.h"
#include "TestTypes.h"
#include "engine/data/Loader.h"

using namespace engine;

namespace {

// GoogleTest builds a new fixture for each test, so a file or object made by one test is not there
// for the next.
class LoaderErrors : public testing_support::EngineFixture {
 protected:
  LoaderErrors() {
    datatest::registerTestTypes();
    // Both entries are valid JSON, so "Bad" is refused for the type of its "sides" when a field
    // names it, while a name that is not here, such as "Square", gives the other error, that no
    // such asset exists.
    assets.write("shapes/basic.json", R"({"Tri": {"sides": 3}, "Bad": {"sides": "x"}})");
    // The sound template: when a copy of it fails to load, the fault lies in the overrides or in
    // the keys beside "template".
    assets.write("templates/Good.json", R"({"name": "Good", "components": [{"type": "Gadget"}]})");
    // The fault sits in a child's component, so the message about this file has a pointer of its
    // own, /children/0/components/0/size, which must survive inside the error of the scene that
    // uses the template.
    assets.write("templates/Broken.json",
                 R"({"name": "Broken", "children": [{"name": "Part", "components": [{"type": "Gadget", "size": 5}]}]})");
    // Names itself as its child, so copying it without a check would never end.
    assets.write("templates/Loop.json", R"({"name": "Loop", "children": [{"template": "Loop"}]})");
    // The text stops after a comma, which makes it a syntax error rather than a wrong value.
    assets.write("templates/Garbled.json", R"({"name": "Garbled",)");
  }
  testing_support::TempAssets assets;
};

// Holds bare pointers, so a string passed in through c_str() has to outlive the table.
struct ErrorCase {
  const char* what;
  const char* scene;
  const char* where;   // the message starts with this: file and JSON path (empty: it names another file)
  const char* reason;  // and holds this
};

// One object holding one component with the given fields.
std::string withGadget(const std::string& fields) {
  // The fields land in /objects/0/components/0, the pointer that the expectations build on. Object
  // B follows with a Marker so that references have a second target. The comma is added only when
  // there are fields, which keeps the JSON valid for an empty argument: "size": 5 gives {"type":
  // "Gadget", "size": 5}.
  return R"({"objects": [{"name": "A", "id": "a", "components": [{"type": "Gadget")" +
         (fields.empty() ? "" : ", " + fields) + "}]}, {\"name\": \"B\", \"components\": [{\"type\": \"Marker\"}]}]}";
}

TEST_F(LoaderErrors, NameTheFileThePathAndTheReason) {
  // These strings are named locals because the table below keeps their c_str() pointers;
  // temporaries would be gone before the loop reads them.
  const std::string size5 = withGadget(R"("size": 5)");
  // "A" resolves as a path and "#nobody" is looked up as an id, so the error must point at list/1,
  // not at the list as a whole.
  const std::string listBad = withGadget(R"("list": ["A", "#nobody"])");
  const std::string missingRef = withGadget(R"("target": "A/Nothing")");
  const std::string missingId = withGadget(R"("follow": "#ghost")");
  // Object A exists but carries just a Gadget, so the object is found and the component is not.
  const std::string noComp = withGadget(R"("marker": "A")");
  // Here both the object and the Marker on it are found, and the refusal is about the component's
  // kind.
  const std::string wrongComp = withGadget(R"("peer": {"object": "B", "component": "Marker"})");
  const std::string noTemplate = withGadget(R"("spawn": "Missing")");
  const std::string brokenRef = withGadget(R"("spawn": "Broken")");
  const std::string noShape = withGadget(R"("shape": "Square")");
  const std::string badShape = withGadget(R"("shape": "Bad")");
  // -1 is a proper number, so reading the field succeeds and the component's own check refuses it;
  // that is why the expected pointer ends at the component and not at /speed.
  const std::string negative = withGadget(R"("speed": -1)");
  const std::string stateField = withGadget(R"("ticks": 3)");
  const std::string unknownField = withGadget(R"("sped": 3)");
  const std::string wrongInt = withGadget(R"("count": 1.5)");
  const std::string wrongColor = withGadget(R"("tint": "#12")");
  const std::string nameless = withGadget(R"("target": "")");
  // Pointers count from 0 and escape keys, "~" as "~0" and "/" as "~1", so the key "a/b~c" appears
  // as a~1b~0c. When a copy fails its check, the message begins with the template's file on disk,
  // whose folder varies, so those rows leave the start empty and match the rest through the
  // reason.
  const ErrorCase cases[] = {
      {"malformed JSON", R"({"objects": [)", "test.json: malformed JSON", "parse error"},
      {"not an object", R"([1, 2])", "test.json: /: ", "expected a scene"},
      {"unknown top-level key", R"({"objetcs": []})", "test.json: /objetcs: ", "unknown scene key \"objetcs\""},
      {"objects not a list", R"({"objects": {}})", "test.json: /objects: ", "expected an array of objects"},
      {"object not an object", R"({"objects": [3]})", "test.json: /objects/0: ", "expected an object, got 3"},
      {"missing name", R"({"objects": [{"tag": "x"}]})", "test.json: /objects/0: ", "missing \"name\""},
      {"unknown object key", R"({"objects": [{"name": "A", "postion": [0, 0]}]})", "test.json: /objects/0/postion: ",
       "unknown key \"postion\""},
      {"bad position", R"({"objects": [{"name": "A", "position": [0, "x", 0]}]})", "test.json: /objects/0/position: ",
       "expected [x, y, z]"},
      {"bad active", R"({"objects": [{"name": "A", "active": 1}]})", "test.json: /objects/0/active: ",
       "expected a boolean, got 1"},
      {"deep child", R"({"objects": [{"name": "A", "children": [{"name": "B", "children": [{"name": 7}]}]}]})",
       "test.json: /objects/0/children/0/children/0/name: ", "expected a string, got 7"},
      {"kept child", R"({"objects": [{"name": "A", "children": [{"name": "B", "keep": true}]}]})",
       "test.json: /objects/0/children/0/keep: ", "top-level"},
      {"duplicate id", R"({"objects": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})",
       "test.json: /objects/1/id: ", "used twice"},
      {"unknown component", R"({"objects": [{"name": "A", "components": [{"type": "Gizmo"}]}]})",
       "test.json: /objects/0/components/0/type: ", "unknown component type \"Gizmo\""},
      {"component without type", R"({"objects": [{"name": "A", "components": [{"speed": 1}]}]})",
       "test.json: /objects/0/components/0: ", "missing \"type\""},
      {"unknown field", unknownField.c_str(), "test.json: /objects/0/components/0/sped: ", "Gadget has no field \"sped\""},
      {"run-time state", stateField.c_str(), "test.json: /objects/0/components/0/ticks: ", "run-time state"},
      {"wrong type", size5.c_str(), "test.json: /objects/0/components/0/size: ", "expected [x, y], got 5"},
      {"not a whole number", wrongInt.c_str(), "test.json: /objects/0/components/0/count: ", "whole number"},
      {"bad colour", wrongColor.c_str(), "test.json: /objects/0/components/0/tint: ", "colour"},
      {"list element", listBad.c_str(), "test.json: /objects/0/components/0/list/1: ", "no object with id \"nobody\""},
      {"missing path", missingRef.c_str(), "test.json: /objects/0/components/0/target: ",
       "no object at path \"A/Nothing\""},
      {"empty reference", nameless.c_str(), "test.json: /objects/0/components/0/target: ", "empty object reference"},
      {"missing id", missingId.c_str(), "test.json: /objects/0/components/0/follow: ", "no object with id \"ghost\""},
      {"no such component", noComp.c_str(), "test.json: /objects/0/components/0/marker: ", "has no component"},
      {"component of another kind", wrongComp.c_str(), "test.json: /objects/0/components/0/peer: ", "not of the kind"},
      {"missing template", noTemplate.c_str(), "test.json: /objects/0/components/0/spawn: ",
       "no template named \"Missing\""},
      {"broken template", brokenRef.c_str(), "test.json: /objects/0/components/0/spawn: ",
       "Broken.json: /children/0/components/0/size: expected [x, y], got 5"},
      {"missing sprite-like asset", noShape.c_str(), "test.json: /objects/0/components/0/shape: ",
       "no shapes asset named \"Square\""},
      {"malformed asset", badShape.c_str(), "test.json: /objects/0/components/0/shape: ", "whole-number \"sides\""},
      {"check", negative.c_str(), "test.json: /objects/0/components/0: ", "speed must not be negative"},
      {"copy of a missing template", R"({"objects": [{"template": "Nope"}]})", "test.json: /objects/0/template: ",
       "no template named \"Nope\""},
      {"copy of a broken template", R"({"objects": [{"template": "Broken"}]})", "test.json: /objects/0/template: ",
       "Broken.json: /children/0/components/0/size"},
      {"garbled template", R"({"objects": [{"template": "Garbled"}]})", "test.json: /objects/0/template: ",
       "Garbled.json: malformed JSON"},
      {"template inside itself", R"({"objects": [{"template": "Loop"}]})", "test.json: /objects/0/template: ",
       "would contain a copy of itself (Loop > Loop)"},
      {"template path", R"({"objects": [{"template": "scenes/x"}]})", "test.json: /objects/0/template: ",
       "may not hold '/'"},
      {"override of a missing component",
       R"({"objects": [{"template": "Good", "overrides": {"Marker": {"value": 1}}}]})",
       "test.json: /objects/0/overrides/Marker: ", "has no Marker"},
      {"override of a bad field", R"({"objects": [{"template": "Good", "overrides": {"Gadget": {"speed": "x"}}}]})",
       "test.json: /objects/0/overrides/Gadget/speed: ", "expected a number"},
      {"override failing a check", R"({"objects": [{"template": "Good", "overrides": {"Gadget": {"speed": -2}}}]})",
       "", "Good.json: /components/0: speed must not be negative (in the copy placed at test.json: /objects/0)"},
      {"copy failing a check deep in the scene",
       R"({"objects": [{"name": "A", "children": [{"name": "B"}, {"template": "Good", "overrides": {"Gadget": {"speed": -2}}}]}]})",
       "", "Good.json: /components/0: speed must not be negative (in the copy placed at test.json: /objects/0/children/1)"},
      {"override of a type named with a slash", R"({"objects": [{"template": "Good", "overrides": {"Ga/dget~": {}}}]})",
       "test.json: /objects/0/overrides/Ga~1dget~0: ", "has no Ga/dget~"},
      {"key written with escapes in the pointer", R"({"objects": [{"name": "A", "a/b~c": 1}]})",
       "test.json: /objects/0/a~1b~0c: ", "unknown key \"a/b~c\""},
      {"unknown key of a copy", R"({"objects": [{"template": "Good", "children": []}]})",
       "test.json: /objects/0/children: ", "unknown key"},
      {"bad gravity", R"({"gravity": 9.8, "objects": []})", "test.json: /gravity: ", "expected [x, y]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string err = loadSceneJson(c.scene);
    // Searching backwards from position 0 can match only at 0, so this is a "starts with" test; an
    // empty start matches any message.
    EXPECT_EQ(err.rfind(c.where, 0), 0u) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(engine().sceneError(), err);
    // A failed load leaves nothing behind and makes no creation call.
    EXPECT_TRUE(engine().allObjects().empty());
    // Runs a frame on the emptied engine before the next case, which again expects to find no
    // objects.
    step();
  }
}

TEST_F(LoaderErrors, FailedLoadRunsNoCreationCall) {
  // The first object is sound and the second fails its check, so the load has to give up the first
  // one as well instead of keeping what it had already read.
  const std::string scene = R"({"objects": [
      {"name": "First", "components": [{"type": "Gadget", "speed": 2}]},
      {"name": "Second", "components": [{"type": "Gadget", "speed": -1}]}]})";
  EXPECT_NE(loadSceneJson(scene), "");
  // Frames are run before looking, so that creation work put off to a later frame would show up
  // too.
  step(2);
  EXPECT_TRUE(engine().allObjects().empty());
  EXPECT_EQ(engine().findByPath("First"), nullptr);
}

TEST_F(LoaderErrors, DeepNestingIsRefusedNotOverflowed) {
  std::string scene = R"({"objects": [)";
  // Each round opens an object and an array, so with the outer pair the text nests 10002 levels,
  // enough to exhaust the stack of a reader that recursed without a limit.
  for (int i = 0; i < 5000; ++i) scene += R"({"name": "n", "children": [)";
  for (int i = 0; i < 5000; ++i) scene += "]}";
  scene += "]}";
  EXPECT_NE(loadSceneJson(scene).find("nested more than"), std::string::npos);
  EXPECT_TRUE(engine().allObjects().empty());
}

// Zero or a negative count gives an empty string.
std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The loader reads a file's text into the value the JSON library's own parse
// gives, up to the depth limit; past it, it names the first value too deep by
// a pointer with its keys escaped, and builds nothing.
TEST_F(LoaderErrors, FileTextReadsAsTheLibraryReadsIt) {
  // kMaxJsonDepth levels: the deepest text that is read.
  const std::string deepest = repeated("[", kMaxJsonDepth - 2) + R"({"k": [1]})" + repeated("]", kMaxJsonDepth - 2);
  // Picks values where two readers could differ: the ends of the 64-bit integer ranges, negative
  // zero, escapes, empty keys and containers, keys given twice, and text exactly at the depth
  // limit. With a limit of 100, the deepest text is 98 arrays, one object and one inner array.
  const std::string texts[] = {
      "0", "-0", "-0.0", "null", "true", R"("\u00e9\n")", "18446744073709551615", "-9223372036854775808", "1e308",
      "2.5e-3", "[]", "{}", "[[], {}, [[1, 2], 3], 4.0]", R"({"b": 1, "a": [true, null], "a/b~c": {"": ""}})",
      R"({"dup": 1, "dup": [2], "x": {"dup": {}, "dup": "last"}})", R"(  {"objects": [{"name": "A"}]}  )", deepest,
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 80));
    Json read;
    // Starts non-empty so that the check below proves a successful read clears it.
    std::string pointer = "stale";
    ASSERT_EQ(parseJsonText(text, read, pointer), "");
    EXPECT_EQ(pointer, "");
    const Json parsed = Json::parse(text);
    EXPECT_EQ(read, parsed);
    // Equality treats -0.0 and 0.0 as the same number; the dumped text tells them apart, and
    // likewise shows whether 4.0 stayed a floating-point value.
    EXPECT_EQ(read.dump(), parsed.dump());
  }
  // With a limit of 100, the first text has 99 arrays and an object, so the array under "k" is
  // level 101 and its pointer is 99 times "/0" and then "/k". In the second, the array under "~x"
  // is level 4, so level 101 lies 97 steps further in, which is the limit minus 3.
  const std::pair<std::string, std::string> tooDeep[] = {
      {"[" + deepest + "]", repeated("/0", kMaxJsonDepth - 1) + "/k"},
      {R"({"a/b": [0, {"~x": )" + repeated("[", kMaxJsonDepth) + repeated("]", kMaxJsonDepth) + "}]}",
       "/a~1b/1/~0x" + repeated("/0", kMaxJsonDepth - 3)},
  };
  for (const auto& [text, where] : tooDeep) {
    SCOPED_TRACE(where);
    // The 7 is a marker: a refused text must leave the caller's value as it was.
    Json read = 7;
    std::string pointer;
    EXPECT_EQ(parseJsonText(text, read, pointer), "arrays and objects nested more than 100 deep");
    EXPECT_EQ(pointer, where);
    EXPECT_EQ(read, 7);
  }
  Json read;
  std::string pointer;
  EXPECT_EQ(parseJsonText("[1, 2", read, pointer),
            "malformed JSON: parse error at line 1, column 6: syntax error while parsing array - unexpected end of "
            "input; expected ']'");
  // A syntax error is placed by line and column inside the message, so there is no pointer to
  // give.
  EXPECT_EQ(pointer, "");
}

TEST_F(LoaderErrors, TemplateTextIsCheckedWithoutAFile) {
  // The child is a copy of the fixture's Good template, so a template given as text may still
  // refer to ones on disk.
  EXPECT_EQ(checkTemplateJson(R"({"name": "T", "children": [{"template": "Good"}]})", "T", "t.json"), "");
  // No file holds T, so the loop can be noticed only because the name passed in counts as a
  // template already being read.
  EXPECT_EQ(checkTemplateJson(R"({"name": "T", "children": [{"template": "T"}]})", "T", "t.json"),
            "t.json: /children/0/template: template \"T\" would contain a copy of itself (T > T)");
  const std::string deep = R"({"name": "T", "components": [{"type": "Gadget", "weights": )" + std::string(5000, '[') +
                           std::string(5000, ']') + "}]}";
  const std::string err = checkTemplateJson(deep, "T", "t.json");
  // The full pointer runs on for many more "/0" steps, so its start is compared and a failure
  // prints just the first 300 characters.
  EXPECT_EQ(err.rfind("t.json: /components/0/weights/0/0/", 0), 0u) << err.substr(0, 300);
  EXPECT_NE(err.find(": arrays and objects nested more than 100 deep"), std::string::npos);
  // "[1]" parses, so the fault is the kind of the root value, which the message writes as "/".
  EXPECT_EQ(checkTemplateJson("[1]", "T", "t.json"), "t.json: /: expected one object (the template's root), got [1]");
  EXPECT_EQ(checkTemplateJson("{", "T", "t.json").rfind("t.json: malformed JSON: parse error", 0), 0u);
}

TEST_F(LoaderErrors, NumbersBeyondTheirFieldAreRefused) {
  // The largest float is about 3.4028e38, so -3.5e38 is just outside. 2147483648 is one more than
  // a 32-bit signed integer holds, and 18446744073709551615 would turn into -1 if it were cut to
  // 32 bits. 1e10 is whole but too large, and is reported as the floating-point value it was read
  // as.
  const std::pair<std::string, std::string> cases[] = {
      {R"("speed": 1e39)", "/speed: 1e+39 is beyond the range of a float"},
      {R"("size": [1, -3.5e38])", "/size/1: -3.5e+38 is beyond the range of a float"},
      {R"("weights": [0, 1e300])", "/weights/1: 1e+300 is beyond the range of a float"},
      {R"("tint": [1, 1e39, 1])", "/tint/1: 1e+39 is beyond the range of a float"},
      {R"("count": 18446744073709551615)", "/count: expected a 32-bit whole number, got 18446744073709551615"},
      {R"("count": 2147483648)", "/count: expected a 32-bit whole number, got 2147483648"},
      {R"("count": 1e10)", "/count: expected a 32-bit whole number, got 10000000000.0"},
  };
  for (const auto& [fields, where] : cases) {
    SCOPED_TRACE(fields);
    const std::string err = loadSceneJson(withGadget(fields));
    // Compares the whole message; each expected text starts with the rest of the pointer, down to
    // the list element where there is one.
    EXPECT_EQ(err, "test.json: /objects/0/components/0" + where);
  }
  // One zero here and 10000 more from the loop make 10001 values, one above the limit.
  std::string many = R"("weights": [0)";
  for (int i = 0; i < 10000; ++i) many += ", 0";
  EXPECT_EQ(loadSceneJson(withGadget(many + "]")),
            "test.json: /objects/0/components/0/weights: a list of 10001 values (at most 10000)");
  EXPECT_TRUE(engine().allObjects().empty());
}

TEST_F(LoaderErrors, FilesAndNamesOnDisk) {
  EXPECT_NE(loadScene("missing").find("no scene named \"missing\""), std::string::npos);
  // Refused for the slash itself, although the assets do hold a templates/Good.json.
  EXPECT_NE(engine::loadSceneByName(engine(), "templates/Good").find("may not hold '/'"), std::string::npos);
  EXPECT_NE(engine::loadSceneByName(engine(), ".hidden").find("may not start with '.'"), std::string::npos);
  assets.write("scenes/bad.json", R"({"objects": [{"name": "A", "scale": "big"}]})");
  const std::string err = loadScene("bad");
  // A scene read from disk is reported under its real path, where scenes given as text are
  // reported as test.json.
  EXPECT_EQ(err.rfind(assets.path("scenes/bad.json") + ": /objects/0/scale: expected [x, y, z]", 0), 0u) << err;
  EXPECT_TRUE(logged(err));
}

TEST_F(LoaderErrors, UnsetTemplateCopiesAreRefusedWithAnError) {
  EXPECT_EQ(instantiate(TemplateRef{}), nullptr);
  EXPECT_TRUE(loggedContaining("cannot copy template"));
  // The failed lookup is logged here already, and the reference that comes back tests false.
  TemplateRef missing = templateNamed("Missing");
  EXPECT_FALSE(missing);
  EXPECT_TRUE(loggedContaining("no template named \"Missing\""));
  // Giving a position and rotation makes no difference: a reference without a template still
  // yields null and adds no object.
  EXPECT_EQ(instantiate(missing, Vec3(1, 2, 3), Quat(1, 0, 0, 0)), nullptr);
  EXPECT_TRUE(engine().allObjects().empty());
}

}  // namespace
