// The bottom of the field that does not change (the sky, the hills, the
// trees) is drawn once into a texture and copied each frame: the menu, a
// match and the game-over panel come out, frame after frame, as drawing every
// triangle gives them, on a surface and on a window's software screen.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ui/UISystem.h"
#include "game/match/Uimanager.h"
#include "game/player/Controil.h"

using namespace engine;

namespace {

constexpr int kW = 640, kH = 360;

// A software renderer on a surface of its own, or on a hidden window's screen.
class Screen {
 public:
  explicit Screen(bool window) {
    if (window) {
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
      video_ = true;
      window_ = SDL_CreateWindow("field", 0, 0, kW, kH, SDL_WINDOW_HIDDEN);
      if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    } else {
      surface_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
      if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    }
  }
  ~Screen() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (surface_) SDL_FreeSurface(surface_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  SDL_Renderer* renderer() const { return renderer_; }
  std::vector<Uint32> pixels() const {
    std::vector<Uint32> px(kW * kH);
    SDL_RenderFlush(renderer_);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), kW * 4) != 0) px.clear();
    for (Uint32& p : px) p &= 0xffffffu;
    return px;
  }

 private:
  bool video_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

enum class Moment { Menu, Match, GameOver };

class FieldDraw : public testing_support::GameFixture {
 protected:
  bool reach(Moment m) {
    if (m == Moment::Menu) return openMenu();
    if (!startMatch()) return false;
    if (m == Moment::Match) return true;
    game::Controil::instance->OnDie();
    stepSeconds(2.6f);
    return game::Uimanager::instance->PaneLost->activeSelf();
  }
};

TEST_F(FieldDraw, TheStillFieldCopiedFromItsTextureGivesThePixelsOfDrawingItAll) {
  const struct {
    const char* name;
    Moment moment;
  } moments[] = {{"the menu", Moment::Menu}, {"a match", Moment::Match}, {"the game-over panel", Moment::GameOver}};
  engine().setScreenSize(kW, kH);
  RenderSystem& render = *engine().system<RenderSystem>();
  for (const bool window : {false, true}) {
    SCOPED_TRACE(window ? "on a window's screen" : "on a surface");
    Screen screen(window);
    ASSERT_NE(screen.renderer(), nullptr) << SDL_GetError();
    for (const auto& m : moments) {
      SCOPED_TRACE(m.name);
      render.setRenderer(nullptr);  // the way there is not drawn
      ASSERT_TRUE(reach(m.moment));
      render.setRenderer(screen.renderer());
      step(2);  // a frame to compare with, and one that keeps the still field
      const uint64_t redraws = render.stillLayers().redraws();
      for (int frame = 0; frame < 4; ++frame) {
        step();  // drawn, the field from its texture after the first frames
        EXPECT_GT(render.stillLayers().stillTriangles(), 100);
        const std::vector<Uint32> copied = screen.pixels();
        render.stillLayers().setEnabled(false);
        render.render(engine());
        const std::vector<Uint32> drawn = screen.pixels();
        render.stillLayers().setEnabled(true);
        ASSERT_EQ(copied.size(), drawn.size());
        ASSERT_FALSE(copied.empty()) << SDL_GetError();
        int differ = 0;
        size_t first = 0;
        for (size_t i = 0; i < copied.size(); ++i)
          if (copied[i] != drawn[i] && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0) << "frame " << frame << ", first at (" << first % kW << ", " << first / kW << ")";
      }
      EXPECT_LT(render.stillLayers().redraws() - redraws, 4u) << "the kept texture is copied, not drawn every frame";
    }
    engine().system<UISystem>()->releaseTextures();
    render.setRenderer(nullptr);
  }
}

}  // namespace
