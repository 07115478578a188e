#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/data/Fields.h"
#include "engine/render/ui/Image.h"

namespace engine {

// One operation a button calls when clicked: a bindable operation of a
// component on the target object ("SceneObject" "SetActive" included), with an
// optional whole-number argument.
struct ButtonBinding {
  Handle<SceneObject> target;
  std::string component;
  std::string operation;
  std::optional<int> arg;
};

// {"target": <object ref>, "component": "Type", "operation": "Name", "arg": 3}
// ("arg" optional). The component and operation must exist.
template <>
struct FieldCodec<ButtonBinding> {
  static constexpr const char* kind = "binding";
  static Json write(const ButtonBinding& b);
  static std::string read(const Json& j, ButtonBinding& b, LoadContext& ctx);
};

// A clickable UI element. A click (press and release on the button) calls the
// onClick bindings in order, then the code listeners, in the input phase of the
// release's frame. A target that is gone or lacks the operation is logged and
// skipped. While pressed, the target graphic (the Image on the same object
// unless set) is tinted with pressedColor; a button that is not interactable
// still takes presses (it blocks what is beneath) but never clicks.
class Button : public Component {
  QUIVER_COMPONENT(Button)
 public:
  std::vector<ButtonBinding> onClick;
  bool interactable = true;
  Handle<Image> targetGraphic;
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  static void describe(TypeBuilder<Button>& t);

  void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void removeAllListeners() { listeners_.clear(); }
  // Runs the bindings and listeners as a click does (also bindable as "Click").
  void click();

  bool pressed() const { return pressed_; }
  int clickCount() const { return clickCount_; }
  // The image the press tint applies to.
  Image* graphic() const;
  // The tint to multiply the graphic's colour with now.
  Color tint() const;

 private:
  friend class UISystem;
  std::vector<std::function<void()>> listeners_;
  bool pressed_ = false;
  int clickCount_ = 0;
};

}  // namespace engine
