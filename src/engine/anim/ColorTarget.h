#pragma once
// How animation reaches a component's colour without knowing its type: modules
// with colourable components may register a getter and setter by type name;
// any other component that registers a "color" field is coloured through it.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class SceneObject;

struct ColorTarget {
  std::function<Color(const Component&)> get;
  std::function<void(Component&, const Color&)> set;
};

void registerColorTarget(const std::string& componentType, ColorTarget target);

// The first component on `object` whose colour can be read and written, of type
// `componentType` (any type when empty); null when there is none.
Component* findColorComponent(SceneObject& object, const std::string& componentType = "");
bool readColor(const Component& component, Color& out);
bool writeColor(Component& component, const Color& color);

}  // namespace engine
