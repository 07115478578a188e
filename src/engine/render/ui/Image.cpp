/*
 * Describes the UI image to the field system: shapes travel as names, and the sizes are checked.
 */
#include "engine/render/ui/Image.h"

namespace engine {

namespace {
// Indexed by the enum's value in both directions, so the order must match ImageShape; a new shape
// also needs the loop bound in read raised.
constexpr const char* kShapeNames[] = {"Rect", "Rounded", "Ellipse"};
}

Json FieldCodec<ImageShape>::write(ImageShape s) { return kShapeNames[static_cast<int>(s)]; }

std::string FieldCodec<ImageShape>::read(const Json& j, ImageShape& s, LoadContext&) {
  if (j.is_string()) {
    const std::string name = j.get<std::string>();
    for (int i = 0; i < 3; ++i)
      if (name == kShapeNames[i]) {
        s = static_cast<ImageShape>(i);
        return {};
      }
  }
  return detail::typeError("\"Rect\", \"Rounded\" or \"Ellipse\"", j);
}

void Image::describe(TypeBuilder<Image>& t) {
  // Goes through the accessors because color_ is private.
  t.property<Color>("color", [](const Image& i) { return i.color(); },
                    [](Image& i, const Color& c) { i.setColor(c); });
  t.field("shape", &Image::shape)
      .field("cornerRadius", &Image::cornerRadius)
      .field("outlineWidth", &Image::outlineWidth)
      .field("outlineColor", &Image::outlineColor)
      .field("raycastTarget", &Image::raycastTarget)
      .field("sprite", &Image::sprite)
      .field("preserveAspect", &Image::preserveAspect);
  // Zero passes both tests; the first negative value found is the one reported.
  t.check([](Image& i) -> std::string {
    if (i.cornerRadius < 0) return "cornerRadius must not be negative";
    if (i.outlineWidth < 0) return "outlineWidth must not be negative";
    return {};
  });
}

}  // namespace engine
