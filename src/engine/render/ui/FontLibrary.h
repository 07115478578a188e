#pragma once
// The UI's fonts (DejaVu Sans, regular and bold) opened once per pixel size,
// every size from the font file mapped into memory once.
#include <cstddef>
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
  struct FileView {
    const void* data = nullptr;
    size_t size = 0;
  };
  // The font file at `path`, mapped the first time; no data when it cannot be.
  FileView fileBytes(const std::string& path);
  bool ready();
  bool initTried_ = false, initOk_ = false, warned_ = false;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  std::map<std::string, FileView> files_;  // outlives the fonts opened from it
};

}  // namespace engine
