/*
 * Computes where UI elements lie by walking from the nearest canvas down to the element. Each step
 * places a child's rect inside its parent's in unscaled reference pixels, while scales gather
 * separately in the map to the screen. The two meet when a screen rect is asked for. Nothing is
 * cached, so a changed anchor, position or scale shows in the next query.
 */
#include "engine/render/ui/RectTransform.h"

#include <algorithm>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/render/ui/Canvas.h"

namespace engine {

UiRect UiMap::apply(const UiRect& r) const {
  const Vec2 a = apply(r.min()), b = apply(r.max());
  // A negative scale mirrors the box; keep it a box with a positive size.
  const Vec2 lo = glm::min(a, b), hi = glm::max(a, b);
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void RectTransform::describe(TypeBuilder<RectTransform>& t) {
  // Fractions of the parent's rect (0 to 1 inside it); a little beyond is a
  // layout's choice, far beyond would make pixels no int holds.
  t.field("anchorMin", &RectTransform::anchorMin)
      .range(-100, 100)
      .field("anchorMax", &RectTransform::anchorMax)
      .range(-100, 100)
      .field("pivot", &RectTransform::pivot)
      .range(-100, 100)
      .field("anchoredPosition", &RectTransform::anchoredPosition).range(-1e6, 1e6)
      .field("sizeDelta", &RectTransform::sizeDelta).range(-1e6, 1e6);
  // Computed on each read, with null in place of a setter.
  t.property<std::vector<float>>(
      "screenRect",
      [](const RectTransform& r) {
        const UiRect s = r.screenRect();
        return std::vector<float>{s.x, s.y, s.w, s.h};
      },
      nullptr);
}

// The pivot is left alone: it does not move the stretched box, but scaling still happens about it.
void RectTransform::stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  sizeDelta = {0, 0};
  anchoredPosition = {0, 0};
}

UiRect RectTransform::screenRect() const {
  auto layout = uiLayoutOf(object());
  return layout ? layout->screenRect() : UiRect{};
}

Canvas* uiCanvasOf(const SceneObject& object) {
  for (const SceneObject* o = &object; o; o = o->parent())
    if (Canvas* c = o->getComponent<Canvas>()) return c;
  return nullptr;
}

UiLayout uiChildLayout(const UiLayout& parent, const SceneObject& child) {
  // A nested canvas starts afresh from its own layout, so the parent's rect and scale do not reach
  // it.
  if (Canvas* nested = child.getComponent<Canvas>()) return nested->layout();
  const UiRect& p = parent.rect;
  UiRect r = p;
  Vec2 pivotPoint = p.center();
  if (const RectTransform* rt = child.getComponent<RectTransform>()) {
    const Vec2 lo = p.min() + rt->anchorMin * p.size();
    const Vec2 hi = p.min() + rt->anchorMax * p.size();
    const Vec2 size = (hi - lo) + rt->sizeDelta;
    // With the default fields in a 1920x1080 parent at the origin, the pivot lands on (960, 540)
    // and the 100x100 box's corner on (910, 490).
    pivotPoint = lo + (hi - lo) * rt->pivot + rt->anchoredPosition;
    const Vec2 corner = pivotPoint - rt->pivot * size;
    r = {corner.x, corner.y, size.x, size.y};
  }
  // The shift goes into the rect that children are laid out in, so they move along. The pivot
  // moves too, or scaling would pull the element aside.
  const Vec3& lp = child.transform().localPosition();
  r.x += lp.x;
  r.y += lp.y;
  pivotPoint += Vec2(lp.x, lp.y);
  const Vec3& ls = child.transform().localScale();
  const Vec2 s(ls.x, ls.y);
  // Scale about the pivot: p -> pivot + s (p - pivot).
  const UiMap local{s, pivotPoint * (Vec2(1, 1) - s)};
  // The child's scale applies first, then the parent's map. With pivot 100 and scale 2 the local
  // offset is -100, so 100 stays put and 150 goes to 200.
  return {r, parent.toScreen.after(local), parent.canvas};
}

std::optional<UiLayout> uiLayoutOf(const SceneObject& object) {
  std::vector<const SceneObject*> chain;
  Canvas* canvas = nullptr;
  for (const SceneObject* o = &object; o; o = o->parent()) {
    if ((canvas = o->getComponent<Canvas>())) break;
    chain.push_back(o);
  }
  if (!canvas) return std::nullopt;
  UiLayout layout = canvas->layout();
  // The chain was gathered from the object upwards, so it is walked backwards, parent before
  // child. It is empty when the object holds the canvas itself.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) layout = uiChildLayout(layout, **it);
  return layout;
}

}  // namespace engine
