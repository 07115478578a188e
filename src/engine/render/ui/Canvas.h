#pragma once
#include "engine/core/Component.h"
#include "engine/data/Fields.h"
#include "engine/render/ui/RectTransform.h"

namespace engine {

// A screen-space layer of UI. Everything under its object (down to a nested
// Canvas, which is a layer of its own) is laid out in reference pixels of a
// 1920x1080 screen, scaled to the real screen by the smaller of the two ratios
// so the whole reference area always fits. Higher sortingOrder draws on top and
// takes the pointer first.
//
// A modal canvas is an overlay (an advertisement card): while one is live the
// game's pointer sees no press, move or release, and nothing under it can be
// clicked.
class Canvas : public Component {
  QUIVER_COMPONENT(Canvas)
 public:
  static constexpr float kReferenceWidth = 1920.f;
  static constexpr float kReferenceHeight = 1080.f;

  int sortingOrder = 0;
  bool modal = false;

  static void describe(TypeBuilder<Canvas>& t);

  // Screen pixels per reference pixel for a screen of that size.
  static float scaleFor(int screenWidth, int screenHeight);
  // The canvas's own box: the whole screen, in reference pixels.
  UiLayout layout() const;
};

}  // namespace engine
