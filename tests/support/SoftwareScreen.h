#pragma once
// A screen in memory drawn by SDL's software renderer, for tests that look at pixels.
#include <SDL.h>

namespace testing_support {

class SoftwareScreen {
 public:
  SoftwareScreen(int width, int height);
  ~SoftwareScreen();
  SoftwareScreen(const SoftwareScreen&) = delete;
  SoftwareScreen& operator=(const SoftwareScreen&) = delete;

  // False (with SDL_GetError set) when SDL could not make the surface or renderer.
  bool ok() const { return renderer_ != nullptr; }
  SDL_Renderer* renderer() const { return renderer_; }
  SDL_Surface* surface() const { return surface_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Clears to black, before a frame is drawn.
  void clear();
  // Makes what was drawn readable.
  void flush();
  // The colour at a screen pixel, origin bottom-left.
  SDL_Color at(int x, int y) const;

 private:
  int width_, height_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

}  // namespace testing_support
