#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/Fields.h"

namespace engine {

// Where a text sits in its element's rect.
enum class TextAlignment {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

// Read as "UpperLeft" ... "LowerRight", or "Left", "Center", "Right" for the middle row.
template <>
struct FieldCodec<TextAlignment> {
  static constexpr const char* kind = "string";
  static Json write(TextAlignment a);
  static std::string read(const Json& j, TextAlignment& a, LoadContext&);
};

// A line (or lines, split at '\n' and, with wrap, at the rect's width) of
// DejaVu Sans. fontSize is in reference pixels. The drawn texture is cached and
// rendered again only when the text, the size or the font changes; a colour
// change only re-tints it. Without a renderer nothing is drawn, but the text
// and its measured size are kept for the state dump.
class Text : public Component {
  QUIVER_COMPONENT(Text)
 public:
  int fontSize = 36;
  bool bold = false;
  bool wrap = false;
  TextAlignment alignment = TextAlignment::MiddleCenter;

  // What one text may ask of the renderer: at most kMaxCharacters characters
  // are drawn (the rest is cut off), and a text whose picture would be more
  // than kMaxPixels is not drawn at all; either gives one warning a text.
  static constexpr size_t kMaxCharacters = 2000;
  static constexpr int64_t kMaxPixels = int64_t{4096} * 2048;

  static void describe(TypeBuilder<Text>& t);

  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  const Color& color() const { return color_; }
  void setColor(const Color& c) { color_ = c; }

  // The unwrapped text's size at fontSize, in reference pixels.
  Vec2 preferredSize() const;
  // How many times a texture was rendered for this text (for cache tests).
  int textureRenders() const { return textureRenders_; }

 private:
  friend class UISystem;
  std::string text_;
  Color color_{0.1f, 0.1f, 0.12f, 1};
  int textureRenders_ = 0;
  // Measurement cache.
  mutable std::string measuredText_;
  mutable int measuredSize_ = -1;
  mutable bool measuredBold_ = false;
  mutable Vec2 measured_{0, 0};
};

}  // namespace engine
