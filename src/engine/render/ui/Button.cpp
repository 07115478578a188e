/*
 * Reads and writes button bindings as JSON, runs them on a click, and picks the image and tint
 * that show the button's state. Reading checks component and operation names against the type
 * registry, so a bad name is an error at load; targets are resolved only when the click runs.
 */
#include "engine/render/ui/Button.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Operations.h"

namespace engine {

// An absent arg is written as null, which read takes as no argument, so a binding survives the
// round trip.
Json FieldCodec<ButtonBinding>::write(const ButtonBinding& b) {
  return Json{{"target", detail::objectRefJson(b.target.get())},
              {"component", b.component},
              {"operation", b.operation},
              {"arg", b.arg ? Json(*b.arg) : Json(nullptr)}};
}

std::string FieldCodec<ButtonBinding>::read(const Json& j, ButtonBinding& b, LoadContext& ctx) {
  if (!j.is_object()) return detail::typeError("a binding {\"target\", \"component\", \"operation\", \"arg\"}", j);
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "target" && it.key() != "component" && it.key() != "operation" && it.key() != "arg")
      return "unknown key " + quote(it.key()) + " in a binding";
  // Clears leftovers, so a reused binding cannot keep an old arg; an error after this point leaves
  // it partly filled.
  b = {};
  for (const char* key : {"component", "operation"}) {
    if (!j.contains(key)) return std::string("a binding needs \"") + key + "\"";
    if (!j[key].is_string()) return std::string(key) + ": " + detail::typeError("a string", j[key]);
  }
  b.component = j["component"].get<std::string>();
  b.operation = j["operation"].get<std::string>();
  // SceneObject is handled by name before the registry lookup, with SetActive as its one accepted
  // operation.
  if (b.component == "SceneObject") {
    if (b.operation != "SetActive") return "SceneObject has no operation " + quote(b.operation);
  } else {
    const TypeInfo* type = TypeRegistry::instance().find(b.component);
    if (!type) return "unknown component type " + quote(b.component);
    if (!type->operation(b.operation)) return b.component + " has no operation " + quote(b.operation);
  }
  if (j.contains("arg") && !j["arg"].is_null()) {
    int arg = 0;
    std::string err = FieldCodec<int>::read(j["arg"], arg, ctx);
    if (!err.empty()) return "arg: " + err;
    b.arg = arg;
  }
  if (!j.contains("target")) return "a binding needs \"target\"";
  std::string err = FieldCodec<Handle<SceneObject>>::read(j["target"], b.target, ctx);
  if (!err.empty()) return "target: " + err;
  return {};
}

void Button::describe(TypeBuilder<Button>& t) {
  t.field("onClick", &Button::onClick)
      .field("interactable", &Button::interactable)
      .field("targetGraphic", &Button::targetGraphic)
      .field("pressedColor", &Button::pressedColor)
      .field("disabledColor", &Button::disabledColor);
  t.state("pressed", &Button::pressed_).state("clickCount", &Button::clickCount_);
  t.op("Click", &Button::click);
}

void Button::click() {
  // Counted before anything runs, so a binding or listener that reads clickCount sees this click
  // included.
  ++clickCount_;
  // Copies: a binding may change this button's lists (or remove the button).
  const std::vector<ButtonBinding> bindings = onClick;
  const auto listeners = listeners_;
  // Taken now because a binding may remove the button; the loops below use only locals.
  const std::string where = object().path();
  for (size_t i = 0; i < bindings.size(); ++i) {
    const ButtonBinding& b = bindings[i];
    // Resolved at each binding's turn, so a target destroyed by an earlier one is caught here.
    SceneObject* target = b.target.get();
    if (!target || target->isDestroyed()) {
      Log::warning("Button " + where + ": onClick[" + std::to_string(i) + "] " + b.component + "." + b.operation +
                   ": the target is gone; skipped");
      continue;
    }
    std::string error;
    if (!callOperation(*target, b.component, b.operation, b.arg, &error))
      Log::warning("Button " + where + ": onClick[" + std::to_string(i) + "]: " + error + "; skipped");
  }
  // Calling an empty std::function would throw.
  for (auto& l : listeners)
    if (l) l();
}

Image* Button::graphic() const {
  // May still be null, when no target is set and the object has no Image.
  if (Image* i = targetGraphic.get()) return i;
  return object().getComponent<Image>();
}

Color Button::tint() const {
  // Disabled wins over pressed, since such a button still takes presses.
  if (!interactable) return disabledColor;
  if (pressed_) return pressedColor;
  return Color{1, 1, 1, 1};
}

}  // namespace engine
