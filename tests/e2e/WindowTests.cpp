// A window on a machine whose GL would draw in software (a virtual X display
// with no GPU) draws with SDL's software renderer, loads no GL, and never
// counts on vsync to pace it, whatever SDL's software renderer says of
// itself. Runs under a virtual display (tests/e2e/CMakeLists.txt); skipped
// elsewhere.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "app/Display.h"

namespace {

TEST(Window, WhereGlWouldDrawInSoftwareItDrawsThroughTheFramebufferAndPacesItself) {
  if (std::getenv("QUIVER_WINDOW_TESTS") == nullptr) GTEST_SKIP() << "set QUIVER_WINDOW_TESTS=1 with a display";
  for (const char* driver : {"", "software"}) {
    SCOPED_TRACE(std::string("SDL_RENDER_DRIVER=") + driver);
    if (*driver)
      setenv("SDL_RENDER_DRIVER", driver, 1);
    else
      unsetenv("SDL_RENDER_DRIVER");
    app::Display display;
    ASSERT_EQ(display.open(app::BackendKind::Window, 640, 360), "");
    SDL_RendererInfo info{};
    ASSERT_EQ(SDL_GetRendererInfo(display.renderer(), &info), 0) << SDL_GetError();
    EXPECT_STREQ(info.name, "software");
    EXPECT_FALSE(display.vsync()) << "the program paces the frames itself";
    EXPECT_GT(display.framePeriod(), 0.0);
    EXPECT_LT(display.framePeriod(), 0.1);
    display.close();
  }
  unsetenv("SDL_RENDER_DRIVER");
}

}  // namespace
