/*
 * Reads and writes a component's colour by one of two routes. A getter and setter registered for
 * the type name come first; otherwise the type's own "color" field is used, with JSON as the form
 * in between. findColorComponent picks a component that has one of these routes, and readColor and
 * writeColor return false when there is none or the field's codec reports an error.
 */
#include "engine/anim/ColorTarget.h"

#include <map>

#include "engine/core/SceneObject.h"
#include "engine/data/Fields.h"

namespace engine {

namespace {

// Built on the first call, so registering works even from another source file's static
// initialisation.
std::map<std::string, ColorTarget>& targets() {
  static std::map<std::string, ColorTarget> t;
  return t;
}

// Colour fields need no references resolved.
class NoReferences : public LoadContext {
 public:
  // The comma expression sets the error text, then returns null; the other overrides do the same.
  SceneObject* resolveObject(const Json&, std::string& e) override { return e = "no references here", nullptr; }
  Component* resolveComponent(const Json&, const std::function<bool(Component*)>&, std::string& e) override {
    return e = "no references here", nullptr;
  }
  std::shared_ptr<const TemplateData> resolveTemplate(const std::string&, std::string& e) override {
    return e = "no references here", nullptr;
  }
  std::shared_ptr<const void> resolveAsset(const char*, const std::string&, std::string& e) override {
    return e = "no references here", nullptr;
  }
};

// The field counts just when its kind is Color and it can be both read and written, so a "color"
// field of another kind is passed over.
const FieldInfo* colorField(const Component& c) {
  const TypeInfo* info = TypeRegistry::instance().of(c);
  if (!info) return nullptr;
  const FieldInfo* f = info->field("color");
  return f && f->kind == FieldCodec<Color>::kind && f->write && f->read ? f : nullptr;
}

bool colourable(const Component& c) { return targets().count(c.typeName()) || colorField(c); }

}  // namespace

// Registering a type name again replaces its earlier target.
void registerColorTarget(const std::string& componentType, ColorTarget target) {
  targets()[componentType] = std::move(target);
}

// Naming a type is not enough: a component of that type without a usable colour is skipped.
Component* findColorComponent(SceneObject& object, const std::string& componentType) {
  for (Component* c : object.components())
    if ((componentType.empty() || componentType == c->typeName()) && colourable(*c)) return c;
  return nullptr;
}

bool readColor(const Component& component, Color& out) {
  if (auto it = targets().find(component.typeName()); it != targets().end()) {
    out = it->second.get(component);
    return true;
  }
  const FieldInfo* f = colorField(component);
  if (!f) return false;
  NoReferences ctx;
  // The field's value goes out as JSON and is parsed back into `out`; an empty error text means
  // success.
  return FieldCodec<Color>::read(f->write(component), out, ctx).empty();
}

bool writeColor(Component& component, const Color& color) {
  if (auto it = targets().find(component.typeName()); it != targets().end()) {
    it->second.set(component, color);
    return true;
  }
  const FieldInfo* f = colorField(component);
  if (!f) return false;
  NoReferences ctx;
  return f->read(component, FieldCodec<Color>::write(color), ctx).empty();
}

}  // namespace engine
