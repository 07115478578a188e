#pragma once
// The program's link to SDL's video and audio, chosen once at start:
// headless (no video, no sound device), offscreen (SDL's offscreen video
// driver with the software renderer, the dummy sound driver) or a window
// (resizable, accelerated renderer with vsync).
#include <string>

#include "app/CommandLine.h"

struct SDL_Window;
struct SDL_Renderer;

namespace app {

class Display {
 public:
  Display() = default;
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Starts SDL for `kind`; `width` x `height` is the offscreen size or the
  // window's first size. Returns "" or what failed (for a window: a message
  // that says how to run without a display).
  std::string open(BackendKind kind, int width, int height);
  // Destroys the renderer and the window and stops SDL.
  void close();

  BackendKind kind() const { return kind_; }
  SDL_Window* window() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }
  bool vsync() const { return vsync_; }

  // The drawable size in pixels (the screen size the game sees) and the
  // window's size in its own coordinates (mouse positions are in those).
  void pixelSize(int& w, int& h) const;
  void windowSize(int& w, int& h) const;
  void toggleFullscreen();

 private:
  BackendKind kind_ = BackendKind::Headless;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool vsync_ = false;
  bool started_ = false;
  int width_ = 0, height_ = 0;
};

}  // namespace app
