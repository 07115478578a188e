#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/data/Fields.h"
#include "engine/render/ui/Image.h"

namespace engine {

// A bar showing a value in [minValue, maxValue]: the fill image's rect is
// stretched from the left edge of its parent box to the value's fraction. The
// slider object's own Image, if any, is its background. The value is always
// read clamped to the range (and rounded with wholeNumbers), whatever order the
// range and the value were set in.
class Slider : public Component {
  QUIVER_COMPONENT(Slider)
 public:
  Handle<Image> fill;

  static void describe(TypeBuilder<Slider>& t);

  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  bool wholeNumbers() const { return whole_; }
  void setMinValue(float v);
  void setMaxValue(float v);
  void setWholeNumbers(bool w);

  float value() const;
  void setValue(float v);
  // The value's fraction of the range, 0..1 (0 for an empty range).
  float normalizedValue() const;

  // Stretches the fill to the value (done on every change and each frame).
  void applyFill();

  void awake() override { applyFill(); }

 private:
  float constrain(float v) const;
  float min_ = 0, max_ = 1;
  bool whole_ = false;
  float value_ = 0;
};

}  // namespace engine
