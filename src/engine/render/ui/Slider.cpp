/*
 * Keeps a number within a range and shows it by moving the right anchor of a fill image. The range
 * setters leave the stored number alone and reads pass it through constrain, so a range narrowed
 * and then widened again gives the old value back. Each setter method ends in applyFill.
 */
#include "engine/render/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/render/ui/RectTransform.h"

namespace engine {

void Slider::describe(TypeBuilder<Slider>& t) {
  t.property<float>("minValue", [](const Slider& s) { return s.minValue(); },
                    [](Slider& s, const float& v) { s.setMinValue(v); });
  t.property<float>("maxValue", [](const Slider& s) { return s.maxValue(); },
                    [](Slider& s, const float& v) { s.setMaxValue(v); });
  t.property<bool>("wholeNumbers", [](const Slider& s) { return s.wholeNumbers(); },
                   [](Slider& s, const bool& w) { s.setWholeNumbers(w); });
  // Stored as given and read through the range, so the order of the keys in
  // scene data does not matter.
  t.property<float>("value", [](const Slider& s) { return s.value(); },
                    [](Slider& s, const float& v) { s.value_ = v; });
  t.field("fill", &Slider::fill);
}

float Slider::constrain(float v) const {
  const float lo = std::min(min_, max_), hi = std::max(min_, max_);
  // std::clamp would pass NaN through, so it becomes the lower bound first.
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  if (!whole_) return v;
  float r = std::round(v);
  // Rounding can leave the range: in 0 to 2.6, 2.6 rounds to 3 and falls back to 2.
  if (r > hi) r = std::floor(hi);
  if (r < lo) r = std::ceil(lo);
  return r <= hi ? r : lo;  // a range with no whole number in it keeps its minimum
}

void Slider::setMinValue(float v) {
  min_ = v;
  applyFill();
}
void Slider::setMaxValue(float v) {
  max_ = v;
  applyFill();
}
void Slider::setWholeNumbers(bool w) {
  whole_ = w;
  applyFill();
}

float Slider::value() const { return constrain(value_); }

void Slider::setValue(float v) {
  value_ = constrain(v);
  applyFill();
}

float Slider::normalizedValue() const {
  if (max_ == min_) return 0.f;
  // A reversed range still works, as both differences change sign: min 10, max 0 and value 4 give
  // -6 / -10 = 0.6.
  return std::clamp((value() - min_) / (max_ - min_), 0.f, 1.f);
}

void Slider::applyFill() {
  Image* image = fill.get();
  if (!image) return;
  SceneObject& o = image->object();
  RectTransform* rt = o.getComponent<RectTransform>();
  if (!rt) {
    rt = o.addComponent<RectTransform>();
    rt->stretch();
  }
  rt->anchorMin.x = 0;
  rt->anchorMax.x = normalizedValue();
}

}  // namespace engine
