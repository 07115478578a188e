// Prints fuzz/scene.dict, the scene fuzzer's dictionary (libFuzzer's format):
// the scene format's keys, every registered component type and loadable
// field name, the shipped templates and named assets, and a few JSON values
// at the edges of what fields take. The suite checks that the committed file
// is what this prints:
//   build/clang/fuzz/fuzz_scene_dict > fuzz/scene.dict
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "engine/data/Assets.h"
#include "engine/data/Fields.h"
#include "game/GameTypes.h"

namespace {

// One entry, as a JSON string in double quotes, written in the dictionary's
// own quoting.
std::string entry(const std::string& token) {
  std::string out = "\"";
  for (unsigned char c : token) {
    if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
    else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void section(const char* title, const std::set<std::string>& tokens) {
  std::printf("# %s\n", title);
  for (const std::string& t : tokens) std::printf("%s\n", entry(t).c_str());
}

std::string jsonString(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

int main() {
  engine::registerEngineTypes();
  game::registerGameTypes();
  std::printf("# The scene fuzzer's dictionary, printed by fuzz/SceneDict.cpp: do not edit by hand.\n");

  // docs/scene-format.md: scene, object, template copy and component keys.
  std::set<std::string> keys;
  for (const char* k : {"objects", "gravity", "name", "id", "tag", "active", "keep", "position", "euler", "scale",
                        "components", "children", "template", "overrides", "type", "enabled", "object", "component"})
    keys.insert(jsonString(k));
  section("scene format keys", keys);

  std::set<std::string> types, fields;
  for (const auto& type : engine::TypeRegistry::instance().types()) {
    types.insert(jsonString(type->name));
    for (const auto& f : type->fields)
      if (f.read) fields.insert(jsonString(f.name));
  }
  section("component types", types);
  section("component fields", fields);

  std::set<std::string> names;
  for (const char* folder : {"sprites", "sounds", "animations"})
    for (const std::string& n : engine::Assets::names(folder)) names.insert(jsonString(n));
  section("sprites, sounds and animation controllers", names);

  std::set<std::string> templates;
  for (const auto& file : std::filesystem::directory_iterator(engine::Assets::root() + "/templates"))
    if (file.path().extension() == ".json") templates.insert(jsonString(file.path().stem().string()));
  section("templates", templates);

  section("values", {"true", "false", "null", "[]", "{}", "[0, 0]", "[0, 0, 0]", "[1, 1, 1, 1]", "\"#ffffff\"",
                     "\"#\"", "\"/\"", "-1", "0", "0.5", "2147483647", "2147483648", "-2147483649", "1e38", "1e39",
                     "-1e39", "1e309", "4294967296", "18446744073709551616", "\"\\u0000\"", "\"\\ud800\""});
  return 0;
}
