/*
 * Derives a canvas's scale and root layout from the current screen size.
 */
#include "engine/render/ui/Canvas.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace engine {

void Canvas::describe(TypeBuilder<Canvas>& t) {
  t.field("sortingOrder", &Canvas::sortingOrder).field("modal", &Canvas::modal);
}

float Canvas::scaleFor(int screenWidth, int screenHeight) {
  if (screenWidth <= 0 || screenHeight <= 0) return 1.f;
  // On 1280x1024 the ratios are 0.667 and 0.948; 0.667 wins, giving a box of about 1920x1536.
  return std::min(screenWidth / kReferenceWidth, screenHeight / kReferenceHeight);
}

UiLayout Canvas::layout() const {
  const Engine& e = engine();
  const float s = scaleFor(e.screenWidth(), e.screenHeight());
  UiLayout l;
  l.rect = {0, 0, e.screenWidth() / s, e.screenHeight() / s};
  l.toScreen = {{s, s}, {0, 0}};
  // UiLayout holds a mutable pointer, hence the cast.
  l.canvas = const_cast<Canvas*>(this);
  return l;
}

}  // namespace engine
