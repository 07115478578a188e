#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/Fields.h"
#include "engine/render/Sprite.h"

namespace engine {

enum class ImageShape { Rect, Rounded, Ellipse };

template <>
struct FieldCodec<ImageShape> {
  static constexpr const char* kind = "string";
  static Json write(ImageShape s);
  static std::string read(const Json& j, ImageShape& s, LoadContext&);
};

// A filled box of UI: a plain rectangle, a rounded one or an ellipse filling the
// element's rect, with an optional outline; or, with a sprite, that vector
// drawing fitted to the rect (stretched, or whole and centred with
// preserveAspect) and tinted with the colour. With raycastTarget it takes the
// pointer, so a panel background stops presses from reaching what is beneath.
class Image : public Component {
  QUIVER_COMPONENT(Image)
 public:
  ImageShape shape = ImageShape::Rect;
  float cornerRadius = 16;  // reference pixels, for Rounded
  float outlineWidth = 0;   // reference pixels; 0 draws none
  Color outlineColor{0, 0, 0, 1};
  bool raycastTarget = false;
  AssetRef<Sprite> sprite;
  bool preserveAspect = true;

  static void describe(TypeBuilder<Image>& t);

  const Color& color() const { return color_; }
  void setColor(const Color& c) { color_ = c; }

 private:
  Color color_{1, 1, 1, 1};
};

}  // namespace engine
