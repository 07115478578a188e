#include "engine/render/PresentSystem.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/render/RenderSystem.h"
#include "engine/store/FileAccess.h"

namespace engine {

namespace {

// SDL's PNG writer into memory: a stream that only grows.
Sint64 growingSize(SDL_RWops* rw) { return static_cast<Sint64>(static_cast<std::string*>(rw->hidden.unknown.data1)->size()); }
Sint64 growingSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  // Only "where am I" is answered: the writer never goes back.
  if (offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END)) return growingSize(rw);
  return SDL_SetError("a PNG in memory cannot be rewritten");
}
size_t growingWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  static_cast<std::string*>(rw->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
  return count;
}
size_t noRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
int freeStream(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

std::string encodePng(SDL_Surface* surface, std::string& out) {
  out.clear();
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return std::string("cannot make the PNG: ") + SDL_GetError();
  rw->size = growingSize;
  rw->seek = growingSeek;
  rw->read = noRead;
  rw->write = growingWrite;
  rw->close = freeStream;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &out;
  if (IMG_SavePNG_RW(surface, rw, 1) != 0 || out.empty()) return std::string("cannot make the PNG: ") + IMG_GetError();
  return {};
}

}  // namespace

std::string writePngCapture(SDL_Renderer* renderer, const std::string& path) {
  if (!renderer) return "no renderer to capture";
  if (path.empty()) return "no file path";
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0)
    return std::string("cannot read the screen size: ") + SDL_GetError();
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface(
      SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32), SDL_FreeSurface);
  if (!surface) return std::string("cannot make a surface: ") + SDL_GetError();
  // The whole screen, bars and all: reading goes through the viewport.
  SDL_Rect view{};
  SDL_RenderGetViewport(renderer, &view);
  SDL_RenderSetViewport(renderer, nullptr);
  const int read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels, surface->pitch);
  if (view.w > 0 && view.h > 0 && (view.w < w || view.h < h)) SDL_RenderSetViewport(renderer, &view);
  if (read != 0) return std::string("cannot read the screen: ") + SDL_GetError();
  // The screen is opaque: a PNG viewer must not show the clear colour's alpha.
  auto* px = static_cast<uint8_t*>(surface->pixels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[y * surface->pitch + x * 4 + 3] = 255;
  std::string png;
  if (std::string error = encodePng(surface.get(), png); !error.empty()) return error;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::string why;
  if (!parent.empty() && !Platform::current().createFolders(parent.string(), &why)) return why;
  // Whole or not at all: the picture goes to a temporary file whose every
  // write and close are checked, then takes its name in one rename.
  return writeOutputFile(path, png);
}

void PresentSystem::render(Engine& engine) {
  SDL_Renderer* renderer = nullptr;
  bool drawn = false;
  if (auto* rs = engine.system<RenderSystem>()) renderer = rs->renderer(), drawn = rs->drawsThisFrame();
  // Taken every frame so that headless requests do not pile up.
  for (const CaptureRequest& c : Platform::current().takeCapturesForFrame()) {
    if (!renderer) continue;
    const std::string err = writePngCapture(renderer, c.path);
    if (err.empty()) {
      ++written_;
      continue;
    }
    // Once a folder: a full disk or a folder without permission fails every
    // picture after the first the same way.
    const std::string folder = std::filesystem::path(c.path).parent_path().string();
    if (failedFolders_.insert(folder).second)
      Log::warning("screen capture " + c.path + ": " + err + " (later failures in this folder are not reported)");
    else
      Log::info("screen capture " + c.path + ": " + err);
  }
  if (renderer && drawn) SDL_RenderPresent(renderer);
}

}  // namespace engine
