#pragma once
// Scenes and templates from JSON (the format is in docs/scene-format.md).
//
// A load builds the whole file first (objects, components, fields, references)
// inside Engine::beginBuild()/endBuild(), so every creation call runs after it.
// Bad data never crashes: the load stops with one message of the form
//   "<file>: <JSON pointer>: <reason>"
// and removes what it had built.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/data/Fields.h"

namespace engine {

// A template file, read once and checked by a trial build; copies are built
// fresh from `root`, so references inside a template point into each copy.
class TemplateData {
 public:
  std::string name;
  std::string file;  // as shown in messages
  Json root;         // the template's root object

  // How each component of `root` is built (its type, and its fields in the
  // type's order), worked out by the first copy that built it.
  struct ComponentPlans;
  mutable std::shared_ptr<ComponentPlans> plans;
};

// Adds the objects of the scene file at `path` to the engine (nothing is
// unloaded). Returns "" or the error.
std::string loadSceneFile(Engine& engine, const std::string& path);
// The same from JSON text; `file` names it in messages.
std::string loadSceneJson(Engine& engine, const std::string& text, const std::string& file);
// Loads Assets::root()/scenes/<name>.json (what installSceneLoader makes
// Engine::loadScene* use). Names holding a path are refused.
std::string loadSceneByName(Engine& engine, const std::string& name);
// Makes Engine::loadScene(name), loadScene(buildIndex) and loadSceneNow read
// scenes by name from Assets::root()/scenes.
void installSceneLoader(Engine& engine);

// A template from JSON text, read and checked by a trial build as a template
// file is (the templates it places come from Assets::root()/templates); `name`
// is the name it goes by, `file` names it in messages. Returns "" or the error
// and keeps nothing: for checks and fuzzing of template data.
std::string checkTemplateJson(const std::string& text, const std::string& name, const std::string& file);

// The template Assets::root()/templates/<name>.json, or an unset reference
// (with the reason logged as an error).
TemplateRef templateNamed(const std::string& name);
// Like templateNamed, with the reason returned instead of logged.
std::shared_ptr<const TemplateData> loadTemplate(const std::string& name, std::string& error);

// A fresh copy of the template under `parent` (null: at the top level), at the
// template's own pose (local to the parent). Its creation calls run before this
// returns. Null, with an error logged, when the reference is unset or the copy
// cannot be built.
SceneObject* instantiate(const TemplateRef& templ, SceneObject* parent = nullptr);
// A copy placed at a world position and rotation, set before its creation calls.
SceneObject* instantiate(const TemplateRef& templ, Vec3 position, Quat rotation, SceneObject* parent = nullptr);

// A top-level scene key other than "objects" (and the built-in "gravity", which
// goes to the handler registered for it when there is one). The handler runs
// before the scene's objects are built and returns "" or the reason the value
// is wrong.
using SceneSetting = std::function<std::string(Engine&, const Json&)>;
void registerSceneSetting(const std::string& key, SceneSetting handler);

}  // namespace engine
