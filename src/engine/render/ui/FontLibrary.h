#pragma once
// The UI's fonts (DejaVu Sans, regular and bold) opened once per pixel size,
// every size from one copy of the font file read into memory once.
#include <map>
#include <string>
#include <utility>

#include "engine/core/Math.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

class FontLibrary {
 public:
  static FontLibrary& instance();
  ~FontLibrary();

  // The font at that size, or null (logged once) when the font file or the
  // font engine is unavailable.
  TTF_Font* font(int pixelSize, bool bold);
  // The size of `text` (lines split at '\n') at that size; an estimate when no
  // font can be opened, so layout and the dump still have a number.
  Vec2 measure(const std::string& text, int pixelSize, bool bold);

  static int clampSize(int pixelSize);

 private:
  FontLibrary() = default;
  std::string pathFor(bool bold) const;
  // The bytes of the font file at `path`, read the first time; null when it cannot be read.
  const std::string* fileBytes(const std::string& path);
  bool ready();
  bool initTried_ = false, initOk_ = false, warned_ = false;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  std::map<std::string, std::string> files_;  // outlives the fonts opened from it
};

}  // namespace engine
