// The floor under `quiver --offscreen --frames 1 --capture 0:PATH`: SDL's
// offscreen window and software renderer opened as the program's Display
// opens them, one frame cleared, its pixels read and written to a PNG as the
// program's screen capture does, then presented. scripts/bench counts this
// program's instructions against the game's first captured frame.
//
//   quiver_empty_window [--screen WxH] PATH.png
#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  int w = 1920, h = 1080;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--screen") == 0 && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) path = nullptr, argc = 0;
    } else {
      path = argv[i];
    }
  }
  if (!path) {
    std::fprintf(stderr, "usage: quiver_empty_window [--screen WxH] PATH.png\n");
    return 2;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("Quiver", 0, 0, w, h, SDL_WINDOW_HIDDEN);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  int status = 1;
  if (renderer) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface &&
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels, surface->pitch) == 0) {
      auto* px = static_cast<uint8_t*>(surface->pixels);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[y * surface->pitch + x * 4 + 3] = 255;
      if (IMG_SavePNG(surface, path) == 0) status = 0;
    }
    if (status != 0) std::fprintf(stderr, "cannot capture: %s\n", SDL_GetError());
    if (surface) SDL_FreeSurface(surface);
    SDL_RenderPresent(renderer);
  } else {
    std::fprintf(stderr, "cannot open the offscreen window: %s\n", SDL_GetError());
  }
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}
