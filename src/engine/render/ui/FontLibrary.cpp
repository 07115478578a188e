/*
 * Opens the UI's fonts through SDL_ttf and measures text with them. A request goes from the size
 * and weight to a cache of opened fonts, and on a miss to the font file's mapped bytes, shared by
 * the sizes of that weight. The font engine is started on the first request, and a failed start is
 * remembered. Measuring uses the same cached fonts and falls back to arithmetic when there is
 * none.
 */
#include "engine/render/ui/FontLibrary.h"

#include <SDL_ttf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"

namespace engine {

FontLibrary& FontLibrary::instance() {
  static FontLibrary library;
  return library;
}

FontLibrary::~FontLibrary() {
  // Fonts go before the mappings, since an open font still reads its glyphs from the mapped bytes,
  // and the font engine stops last.
  for (auto& [key, f] : fonts_)
    if (f) TTF_CloseFont(f);
  fonts_.clear();
  for (auto& [path, file] : files_)
    if (file.data) munmap(const_cast<void*>(file.data), file.size);
  files_.clear();
  if (initOk_) TTF_Quit();
}

int FontLibrary::clampSize(int pixelSize) { return std::clamp(pixelSize, 1, 512); }

std::string FontLibrary::pathFor(bool bold) const {
  // The game carries its fonts with its other data.
  return Assets::root() + "/fonts/" + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
}

FontLibrary::FileView FontLibrary::fileBytes(const std::string& path) {
  if (auto it = files_.find(path); it != files_.end()) return it->second;
  FileView view;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // An empty file cannot be mapped, and the upper bound keeps the size within the int that
  // SDL_RWFromConstMem takes.
  if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= std::numeric_limits<int>::max()) {
    void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) view = FileView{p, static_cast<size_t>(st.st_size)};
  }
  // The mapping stays valid after its descriptor is closed.
  if (fd >= 0) ::close(fd);
  if (view.data) files_.emplace(path, view);  // a failure is tried again with the next size, as a file
  return view;
}

bool FontLibrary::ready() {
  if (!initTried_) {
    initTried_ = true;
    initOk_ = TTF_WasInit() > 0 || TTF_Init() == 0;
    if (!initOk_) Log::warning(std::string("UI: the font engine did not start: ") + TTF_GetError());
  }
  return initOk_;
}

TTF_Font* FontLibrary::font(int pixelSize, bool bold) {
  if (!ready()) return nullptr;
  const auto key = std::make_pair(clampSize(pixelSize), bold);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  TTF_Font* f = nullptr;
  const std::string path = pathFor(bold);
  std::error_code ec;
  const bool found = std::filesystem::is_regular_file(path, ec);
  if (found) {
    // Every size shares the mapped file: FreeType reads it in memory, not
    // through thousands of small reads of the file for each size.
    const FileView file = fileBytes(path);
    SDL_RWops* src = file.data ? SDL_RWFromConstMem(file.data, static_cast<int>(file.size)) : nullptr;
    // The 1 hands src to SDL_ttf, which frees it with the font or when opening fails; the mapped
    // bytes stay with files_. Without a mapping the font is opened by path.
    f = src ? TTF_OpenFontRW(src, 1, key.first) : TTF_OpenFont(path.c_str(), key.first);
  }
  if (!f && !warned_) {
    warned_ = true;
    Log::warning(found ? "UI: cannot open " + path + ": " + TTF_GetError()
                       : "UI: no font " + path + "; text is not drawn");
  }
  // A null is stored too, so a size and weight that failed is not tried again.
  fonts_[key] = f;
  return f;
}

Vec2 FontLibrary::measure(const std::string& text, int pixelSize, bool bold) {
  pixelSize = clampSize(pixelSize);
  TTF_Font* f = font(pixelSize, bold);
  const int lineSkip = f ? TTF_FontLineSkip(f) : static_cast<int>(pixelSize * 1.17f);
  float width = 0;
  int lines = 0;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    int w = 0, h = 0;
    if (f && !line.empty()) TTF_SizeUTF8(f, line.c_str(), &w, &h);
    // The estimate counts bytes, not characters: "AB\nC" at size 36 gives a width of 39 (2 * 36 *
    // 0.55) and two lines of 42, so {39, 84}.
    if (!f) w = static_cast<int>(line.size() * pixelSize * 0.55f);
    width = std::max(width, static_cast<float>(w));
    ++lines;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (text.empty()) return {0, 0};
  return {width, static_cast<float>(lines * lineSkip)};
}

}  // namespace engine
