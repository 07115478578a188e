/*
 * Runs an operation named by text on an object. The engine's own SceneObject names are matched
 * first; any other component name goes through the type registry to find the operation, then
 * through the target's components to find the one to call it on.
 */
#include "engine/data/Operations.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Fields.h"

namespace engine {

bool callOperation(SceneObject& target, std::string_view component, std::string_view operation,
                   std::optional<int> arg, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (component == "SceneObject") {
    if (operation == "SetActive") {
      // Any nonzero number switches the object on; a missing one counts as 0 and switches it off.
      target.setActive(arg.value_or(0) != 0);
      return true;
    }
    if (operation == "DontDestroyOnLoad") {
      // Only a top-level object can outlive its scene: keep the whole tree.
      target.root()->setKeepAcrossLoads(true);
      return true;
    }
    return fail("SceneObject has no operation " + quote(operation));
  }
  const TypeInfo* info = TypeRegistry::instance().find(component);
  if (!info) return fail("unknown component type " + quote(component));
  const OperationInfo* op = info->operation(operation);
  if (!op) return fail(std::string(component) + " has no operation " + quote(operation));
  for (Component* c : target.getComponents<Component>()) {
    // Type names must match exactly, and only the first match is called.
    if (std::string_view(c->typeName()) != component) continue;
    op->call(*c, op->takesInt ? arg.value_or(0) : 0);
    return true;
  }
  return fail(target.path() + " has no " + std::string(component));
}

}  // namespace engine
