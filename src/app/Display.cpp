#include "app/Display.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/FileAccess.h"
#include "engine/input/InputSystem.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace app {

namespace {
std::string sdlError() {
  const char* e = SDL_GetError();
  return e && *e ? e : "unknown error";
}
// SDL's audio drivers in the order to try. ALSA is tried only where the
// machine has sound cards: without one, libasound prints a screen of errors
// of its own before SDL gives up.
[[maybe_unused]] std::string audioDriverOrder() {
  std::string order = "pipewire,pulseaudio";
  std::error_code ec;
  bool cards = false;
  for (std::filesystem::directory_iterator it("/dev/snd", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind("pcm", 0) == 0) cards = true;
  if (cards) order += ",alsa";
  // JACK and sndio are left to SDL_AUDIODRIVER: without their servers they
  // print errors of their own (sndio through ALSA) before giving up.
  return order + ",oss";
}
// Whether GL would draw in software here: SDL is told to use its software
// renderer, Mesa is told to draw in software, or (Linux) there is no render
// node for a GPU, which leaves Mesa's llvmpipe. Such a GL costs about twice
// the CPU of SDL's software renderer and over a hundred MiB for its driver.
bool glDrawsInSoftware() {
  if (const char* d = SDL_GetHint(SDL_HINT_RENDER_DRIVER); d && SDL_strcasecmp(d, "software") == 0) return true;
  if (const char* v = std::getenv("LIBGL_ALWAYS_SOFTWARE"); v && *v && std::strcmp(v, "0") != 0) return true;
#ifdef __linux__
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return false;
  return true;
#else
  return false;
#endif
}

// Whether the renderer's GL driver draws in software (Mesa's llvmpipe or
// softpipe, a "Software Rasterizer"): asked of the renderer's own context.
bool rendererGlIsSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  if (!name) return false;
  const std::string s(reinterpret_cast<const char*>(name));
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (s.find(soft) != std::string::npos) return true;
  return false;
}

}  // namespace

Display::~Display() { close(); }
ViewRect fitView(int width, int height, float aspect) {
  ViewRect r{0, 0, width, height};
  if (!(aspect > 0) || width <= 0 || height <= 0) return r;
  const double screen = static_cast<double>(width) / height;
  if (screen > aspect) {  // too wide: bars left and right
    r.width = std::max(1, static_cast<int>(std::lround(height * static_cast<double>(aspect))));
    r.x = (width - r.width) / 2;
  } else if (screen < aspect) {  // too tall: bars above and below
    r.height = std::max(1, static_cast<int>(std::lround(width / static_cast<double>(aspect))));
    r.y = (height - r.height) / 2;
  }
  return r;
}

ViewRect applyView(engine::Engine& engine, engine::InputSystem& input, int width, int height, float aspect) {
  const ViewRect view = fitView(width, height, aspect);
  engine.setScreenSize(view.width, view.height);
  input.setView(view.x, view.y, view.width, view.height);
  return view;
}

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
#ifndef __EMSCRIPTEN__
  // The environment's SDL_AUDIODRIVER still wins (this is a hint of normal priority).
  // (A page has one audio driver, the browser's.)
  SDL_SetHint(SDL_HINT_AUDIODRIVER, audioDriverOrder().c_str());
#endif
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return "cannot open a window: " + sdlError() + advice;
  started_ = true;
  auto openWindow = [&] {
#ifdef __EMSCRIPTEN__
    // A page's canvas is drawn at its CSS size and stretched by the browser:
    // SDL's high-density canvas kept the picture in one corner of it.
    const Uint32 density = 0;
#else
    const Uint32 density = SDL_WINDOW_ALLOW_HIGHDPI;
#endif
    window_ = SDL_CreateWindow("Quiver", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE | density);
    if (window_) SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);
    return window_ != nullptr;
  };
  if (!openWindow()) return "cannot open a window: " + sdlError() + advice;
  bool software = glDrawsInSoftware();
  if (!software) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ && rendererGlIsSoftware(renderer_)) {
      // A GL that draws in software: the window is made again without it, so
      // that its driver is unloaded.
      SDL_DestroyRenderer(renderer_);
      SDL_DestroyWindow(window_);
      renderer_ = nullptr;
      software = true;
      if (!openWindow()) return "cannot open a window: " + sdlError() + advice;
    }
  }
  // The window's own pixels through SDL's framebuffer, not a GL texture.
  if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) return "cannot open a window: no renderer (" + sdlError() + ")" + advice;
  // Only a GPU renderer waits for the display (SDL's software renderer may say it does).
  SDL_RendererInfo info{};
  vsync_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 &&
           (info.flags & SDL_RENDERER_SOFTWARE) == 0;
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

double Display::framePeriod() const {
  SDL_DisplayMode mode{};
  if (window_ && SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
    return 1.0 / mode.refresh_rate;
  return 1.0 / 60.0;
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

void Display::setView(const ViewRect& view, int screenHeight) {
  if (!renderer_) return;
  const SDL_Rect r{view.x, screenHeight - view.y - view.height, view.width, view.height};
  SDL_Rect now{};
  SDL_RenderGetViewport(renderer_, &now);
  if (now.x != r.x || now.y != r.y || now.w != r.w || now.h != r.h) SDL_RenderSetViewport(renderer_, &r);
}

bool Display::setIcon(const std::string& path) {
  if (!window_ || kind_ != BackendKind::Window) return false;
  std::string png;
  if (const engine::ReadResult read = engine::readRegularFile(path, kMaxIconFileBytes, png); !read) {
    engine::Log::warning("window: the icon " + path + " " + read.error + "; the window has none");
    return false;
  }
  // The size is read from the PNG's header before anything is decoded: a
  // picture of 16384x16384 would take a gigabyte and more than the display allows.
  const auto* b = reinterpret_cast<const unsigned char*>(png.data());
  const auto be32 = [&](size_t at) { return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3]; };
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0) {
    engine::Log::warning("window: the icon " + path + " is not a PNG; the window has none");
    return false;
  }
  const uint32_t w = be32(16), h = be32(20);
  if (w == 0 || h == 0 || w > kMaxIconSide || h > kMaxIconSide) {
    engine::Log::warning("window: the icon " + path + " is " + std::to_string(w) + "x" + std::to_string(h) +
                         ", larger than " + std::to_string(kMaxIconSide) + "x" + std::to_string(kMaxIconSide) +
                         "; the window has none");
    return false;
  }
  SDL_Surface* icon = IMG_Load_RW(SDL_RWFromConstMem(png.data(), static_cast<int>(png.size())), 1);
  if (!icon) {
    engine::Log::warning("window: the icon " + path + " cannot be read: " + sdlError() + "; the window has none");
    return false;
  }
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
  return true;
}

void Display::toggleFullscreen() {
  if (!window_ || kind_ != BackendKind::Window) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace app
