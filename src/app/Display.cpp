#include "app/Display.h"

#include <SDL.h>

namespace app {

namespace {
std::string sdlError() {
  const char* e = SDL_GetError();
  return e && *e ? e : "unknown error";
}
}  // namespace

Display::~Display() { close(); }

std::string Display::open(BackendKind kind, int width, int height) {
  kind_ = kind;
  width_ = width;
  height_ = height;
  // SIGINT and SIGTERM are the program's own (an orderly end), not SDL's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Touches are taken as touches; SDL's mouse copies of them would count twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");

  if (kind == BackendKind::Headless) {
    // SDL's dummy video: events and timers work, no window, nothing drawn.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return "cannot start SDL's dummy video driver: " + sdlError();
    started_ = true;
    return {};
  }
  if (kind == BackendKind::Offscreen) {
    // Above the environment, so a test run's SDL_VIDEODRIVER=dummy cannot win.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    // The window's own pixels, not a GPU texture behind them: no EGL is loaded.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
      return "cannot start SDL's offscreen video driver: " + sdlError();
    started_ = true;
    window_ = SDL_CreateWindow("Quiver", 0, 0, width, height, SDL_WINDOW_HIDDEN);
    if (!window_) return "cannot create an offscreen window: " + sdlError();
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return "cannot create the software renderer: " + sdlError();
    return {};
  }

  const std::string advice = "; run with --headless (no drawing) or --offscreen (drawing without a display)";
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return "cannot open a window: " + sdlError() + advice;
  started_ = true;
  window_ = SDL_CreateWindow("Quiver", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) return "cannot open a window: " + sdlError() + advice;
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer_) {
    vsync_ = true;
  } else {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return "cannot open a window: no renderer (" + sdlError() + ")" + advice;
  }
  return {};
}

void Display::close() {
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  renderer_ = nullptr;
  window_ = nullptr;
  if (started_) SDL_Quit();
  started_ = false;
}

void Display::pixelSize(int& w, int& h) const {
  w = width_;
  h = height_;
  if (renderer_ && SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 && w > 0 && h > 0) return;
  w = width_;
  h = height_;
}

void Display::windowSize(int& w, int& h) const {
  w = width_;
  h = height_;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
}

void Display::toggleFullscreen() {
  if (!window_ || kind_ != BackendKind::Window) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace app
