#pragma once
// The program's link to SDL's video and audio, chosen once at start:
// headless (no video, no sound device), offscreen (SDL's offscreen video
// driver with the software renderer, the dummy sound driver) or a window
// (resizable: an accelerated renderer with vsync, or SDL's software renderer
// through the window's framebuffer where GL would draw in software).
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/CommandLine.h"

namespace engine {
class Engine;
class InputSystem;
}  // namespace engine

struct SDL_Window;
struct SDL_Renderer;

namespace app {

// The game's view inside a screen of `width` x `height` pixels: the largest
// rectangle of the given aspect (width / height), centred, with bars on the
// two sides left over (letterbox or pillarbox). An aspect of 0 or less, or a
// screen of that aspect, gives the whole screen. x, y from the bottom-left.
struct ViewRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ViewRect&) const = default;
};
ViewRect fitView(int width, int height, float aspect);
// Fits the game's view into a screen of `width` x `height` pixels: the
// engine's screen size becomes the view's, and the input maps into it.
ViewRect applyView(engine::Engine& engine, engine::InputSystem& input, int width, int height, float aspect);

// The smallest window the game opens or lets itself be shrunk to.
constexpr int kMinWindowWidth = 640, kMinWindowHeight = 360;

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
  // Whether presenting waits for the display (a GPU renderer with vsync).
  bool vsync() const { return vsync_; }
  // The display's frame time (its refresh rate; 60 a second when unknown).
  double framePeriod() const;

  // The drawable size in pixels (the screen size the game sees) and the
  // window's size in its own coordinates (mouse positions are in those).
  void pixelSize(int& w, int& h) const;
  void windowSize(int& w, int& h) const;
  void toggleFullscreen();
  // Draws the world and the UI into `view` (screen pixels from the
  // bottom-left of a screen `screenHeight` pixels high); the rest is bars.
  void setView(const ViewRect& view, int screenHeight);
  // Shows the PNG at `path` as the window's icon; false, with a warning,
  // when it cannot: not a regular file, more than kMaxIconFileBytes, not a
  // PNG, or larger than kMaxIconSide a side (read from its header, before
  // anything is decoded).
  bool setIcon(const std::string& path);
  static constexpr uint32_t kMaxIconSide = 1024;
  static constexpr size_t kMaxIconFileBytes = 8u << 20;

 private:
  BackendKind kind_ = BackendKind::Headless;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool vsync_ = false;
  bool started_ = false;
  int width_ = 0, height_ = 0;
};

}  // namespace app
