/*
 * Ends the frame: saves the screen captures asked for, then shows the picture. The captures must
 * come first, because SDL does not keep the drawn contents valid once they are presented. A
 * capture that fails is logged and does not stop the others or the present.
 */
#include "engine/render/PresentSystem.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/render/RenderSystem.h"

namespace engine {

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
  // A null viewport means the whole output, which matches the surface made from w and h.
  SDL_RenderSetViewport(renderer, nullptr);
  const int read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels, surface->pitch);
  // Put back before the read result is checked, so a failed read also leaves the caller's viewport
  // in place. A full-size view needs nothing, as the reset already set it.
  if (view.w > 0 && view.h > 0 && (view.w < w || view.h < h)) SDL_RenderSetViewport(renderer, &view);
  if (read != 0) return std::string("cannot read the screen: ") + SDL_GetError();
  // The screen is opaque: a PNG viewer must not show the clear colour's alpha.
  auto* px = static_cast<uint8_t*>(surface->pixels);
  // Rows are stepped by pitch, which may be wider than w * 4 bytes; offset 3 is alpha in RGBA32.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[y * surface->pitch + x * 4 + 3] = 255;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty() && !Platform::current().createFolders(parent.string()))
    return "cannot create the folder " + parent.string();
  if (IMG_SavePNG(surface.get(), path.c_str()) != 0) return std::string("cannot write the PNG: ") + IMG_GetError();
  return {};
}

void PresentSystem::render(Engine& engine) {
  SDL_Renderer* renderer = nullptr;
  bool drawn = false;
  // Asked before the captures are taken: when not every frame is drawn, drawsThisFrame depends on
  // captures still waiting.
  if (auto* rs = engine.system<RenderSystem>()) renderer = rs->renderer(), drawn = rs->drawsThisFrame();
  // Taken every frame so that headless requests do not pile up.
  for (const CaptureRequest& c : Platform::current().takeCapturesForFrame()) {
    if (!renderer) continue;
    const std::string err = writePngCapture(renderer, c.path);
    if (err.empty())
      ++written_;
    else
      Log::warning("screen capture " + c.path + ": " + err);
  }
  if (renderer && drawn) SDL_RenderPresent(renderer);
}

}  // namespace engine
