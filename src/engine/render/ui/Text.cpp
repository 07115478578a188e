/*
 * Converts alignments to and from scene data, exposes a text's properties and measures its
 * unwrapped size. The measurement is cached with the inputs it was made from, and the next call
 * compares them instead of relying on setters to clear it.
 */
#include "engine/render/ui/Text.h"

#include "engine/render/ui/FontLibrary.h"

namespace engine {

namespace {
// Must stay in the order of TextAlignment, since write and read use the position as the enum
// value.
constexpr const char* kAlignNames[] = {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                       "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
}

Json FieldCodec<TextAlignment>::write(TextAlignment a) { return kAlignNames[static_cast<int>(a)]; }

// Returns an empty string on success; otherwise returns the type error and leaves the alignment as
// it was.
std::string FieldCodec<TextAlignment>::read(const Json& j, TextAlignment& a, LoadContext&) {
  if (j.is_string()) {
    const std::string name = j.get<std::string>();
    for (int i = 0; i < 9; ++i)
      if (name == kAlignNames[i]) {
        a = static_cast<TextAlignment>(i);
        return {};
      }
    if (name == "Left") return a = TextAlignment::MiddleLeft, std::string();
    if (name == "Center") return a = TextAlignment::MiddleCenter, std::string();
    if (name == "Right") return a = TextAlignment::MiddleRight, std::string();
  }
  return detail::typeError("an alignment such as \"MiddleCenter\" or \"UpperLeft\"", j);
}

void Text::describe(TypeBuilder<Text>& t) {
  t.property<std::string>("text", [](const Text& x) { return x.text(); },
                          [](Text& x, const std::string& s) { x.setText(s); });
  t.property<Color>("color", [](const Text& x) { return x.color(); },
                    [](Text& x, const Color& c) { x.setColor(c); });
  t.field("fontSize", &Text::fontSize).range(1, 512)  // the sizes the font library draws
      .field("bold", &Text::bold)
      .field("wrap", &Text::wrap)
      .field("alignment", &Text::alignment);
  t.property<Vec2>("preferredSize", [](const Text& x) { return x.preferredSize(); }, nullptr);
}

Vec2 Text::preferredSize() const {
  // fontSize and bold are public fields that change without a call, so they are compared here;
  // wrap plays no part in the measurement.
  if (measuredSize_ != fontSize || measuredBold_ != bold || measuredText_ != text_) {
    measured_ = FontLibrary::instance().measure(text_, fontSize, bold);
    measuredText_ = text_;
    measuredSize_ = fontSize;
    measuredBold_ = bold;
  }
  return measured_;
}

}  // namespace engine
