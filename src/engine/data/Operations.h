#pragma once
// Calling a component's bindable operation by name: button bindings, the input
// script's `call` lines and tests all go through here.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class SceneObject;

// Calls `operation` of the first live-or-not component of type `component` on
// `target`, or one of the engine's own "SceneObject" operations: "SetActive"
// (0 or 1) and "DontDestroyOnLoad" (keeps the object's root across scene
// loads). An operation that takes an integer gets `arg` (0 when absent).
// Returns false with `error` set when the component or operation does not exist.
bool callOperation(SceneObject& target, std::string_view component, std::string_view operation,
                   std::optional<int> arg, std::string* error = nullptr);

}  // namespace engine
