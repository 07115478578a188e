#pragma once
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/Fields.h"

namespace engine {

class Canvas;

// An axis-aligned rectangle; on screen in pixels with the origin at the
// bottom-left, y up (the pointer's convention).
struct UiRect {
  float x = 0, y = 0, w = 0, h = 0;
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + w, y + h}; }
  Vec2 size() const { return {w, h}; }
  Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
  bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  bool operator==(const UiRect&) const = default;
};

// A per-axis scale and offset: how one element's frame maps to the screen.
struct UiMap {
  Vec2 scale{1, 1};
  Vec2 offset{0, 0};
  Vec2 apply(Vec2 p) const { return p * scale + offset; }
  UiRect apply(const UiRect& r) const;
  // `this` after `inner`: first inner, then this.
  UiMap after(const UiMap& inner) const { return {scale * inner.scale, scale * inner.offset + offset}; }
};

// Where a UI element is: its rectangle in its own frame (reference pixels of
// the 1920x1080 layout), that frame's map to screen pixels, and its canvas.
struct UiLayout {
  UiRect rect;
  UiMap toScreen;
  Canvas* canvas = nullptr;
  UiRect screenRect() const { return toScreen.apply(rect); }
};

// The layout box of a UI element, relative to its parent's box (reference
// pixels). The anchors are fractions of the parent's box; the element's size is
// the anchors' span plus sizeDelta; its pivot sits at the anchors' pivot point
// plus anchoredPosition. The object's local scale then scales the element and
// everything under it about the pivot, and its local x, y shift it, so scale
// and position animations work on UI too.
class RectTransform : public Component {
  QUIVER_COMPONENT(RectTransform)
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};

  static void describe(TypeBuilder<RectTransform>& t);

  // Stretches over the whole parent box.
  void stretch();
  // The element's box on screen (pixels, origin bottom-left), scale included;
  // an empty rect when the object is under no canvas.
  UiRect screenRect() const;
};

// The layout of any object under a canvas (objects without a RectTransform fill
// their parent's box); nothing when it is under no canvas.
std::optional<UiLayout> uiLayoutOf(const SceneObject& object);
// One step down the tree: `child`'s layout from its parent's.
UiLayout uiChildLayout(const UiLayout& parent, const SceneObject& child);
// The canvas a UI object draws on: the nearest Canvas at or above it.
Canvas* uiCanvasOf(const SceneObject& object);

}  // namespace engine
