/*
 * Draws into a memory surface through SDL's software renderer and reads single pixels back.
 */
#include "SoftwareScreen.h"

namespace testing_support {

SoftwareScreen::SoftwareScreen(int width, int height) : width_(width), height_(height) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
}

SoftwareScreen::~SoftwareScreen() {
  // The renderer draws into the surface, so it is destroyed first.
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

void SoftwareScreen::clear() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
}

void SoftwareScreen::flush() { SDL_RenderFlush(renderer_); }

SDL_Color SoftwareScreen::at(int x, int y) const {
  // SDL rows start at the top, so y is flipped: with height 100, y 0 reads row 99. The pitch is
  // the row length in bytes, padding included.
  const auto* row = static_cast<const Uint8*>(surface_->pixels) + (height_ - 1 - y) * surface_->pitch;
  const Uint8* p = row + x * 4;
  return SDL_Color{p[0], p[1], p[2], p[3]};
}

}  // namespace testing_support
