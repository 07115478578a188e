// A program that drops SDL surfaces it made: the leak check must see them
// (tests/lsan.supp forgives only what SDL itself keeps from its start-up).
// The suite runs it and expects LeakSanitizer's report of these surfaces.
#include <SDL.h>

namespace {

[[gnu::noinline]] void dropSurfaces() {
  for (int i = 0; i < 4; ++i) SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
}

}  // namespace

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 2;
  dropSurfaces();
  SDL_Quit();
  return 0;
}
