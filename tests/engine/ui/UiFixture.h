#pragma once
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/data/Fields.h"
#include "engine/render/ui/Button.h"
#include "engine/render/ui/Canvas.h"
#include "engine/render/ui/Image.h"
#include "engine/render/ui/RectTransform.h"
#include "engine/render/ui/Slider.h"
#include "engine/render/ui/Text.h"
#include "engine/render/ui/UISystem.h"

namespace ui_test {

// Records the operations buttons call on it, and the pointer game code saw.
class UiProbe : public engine::Component {
  QUIVER_COMPONENT(UiProbe)
 public:
  struct Seen {
    bool pressed = false, released = false, down = false;
    engine::Vec2 position{0, 0};
  };
  static std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
  }
  std::vector<Seen> seen;

  void Add(int v) { calls().push_back(object().name() + ".Add(" + std::to_string(v) + ")"); }
  void Ping() { calls().push_back(object().name() + ".Ping"); }
  void update() override {
    const auto& p = engine().pointer();
    seen.push_back({p.pressedThisFrame, p.releasedThisFrame, p.down, p.position});
  }
  static void describe(engine::TypeBuilder<UiProbe>& t) { t.op("Add", &UiProbe::Add).op("Ping", &UiProbe::Ping); }
};

// A headless engine with the UI system, a 1920x1080 screen (one screen pixel
// per reference pixel) and helpers that build canvases in code.
class UiFixture : public testing_support::EngineFixture {
 protected:
  UiFixture() {
    engine::TypeRegistry::instance().add<UiProbe>();
    UiProbe::calls().clear();
    ui_ = &engine().addSystem(std::make_unique<engine::UISystem>());
  }

  engine::UISystem& ui() { return *ui_; }

  // Builders (public so that tables of cases can use them).
 public:
  engine::SceneObject* canvas(const std::string& name, int order = 0, bool modal = false) {
    auto* o = engine().createObject(name);
    auto* c = o->addComponent<engine::Canvas>();
    c->sortingOrder = order;
    c->modal = modal;
    return o;
  }
  // An element whose centre sits at `centre` of its parent's box (anchored at
  // the parent's bottom-left corner), in reference pixels.
  engine::SceneObject* element(engine::SceneObject* parent, const std::string& name, engine::Vec2 centre,
                               engine::Vec2 size) {
    auto* o = engine().createObject(name, parent);
    auto* rt = o->addComponent<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = centre;
    rt->sizeDelta = size;
    return o;
  }
  engine::Button* button(engine::SceneObject* parent, const std::string& name, engine::Vec2 centre,
                         engine::Vec2 size = {200, 100}) {
    auto* o = element(parent, name, centre, size);
    o->addComponent<engine::Image>();
    return o->addComponent<engine::Button>();
  }
  static void bind(engine::Button* b, engine::SceneObject* target, const std::string& component,
                   const std::string& operation, std::optional<int> arg = std::nullopt) {
    b->onClick.push_back({engine::Handle<engine::SceneObject>(target), component, operation, arg});
  }
  std::vector<std::string> takeCalls() {
    auto c = UiProbe::calls();
    UiProbe::calls().clear();
    return c;
  }

 protected:
  engine::UISystem* ui_ = nullptr;
};

}  // namespace ui_test
