// The bottom of the field that does not change (the sky, the hills, the
// trees) is drawn once into a texture and copied each frame: the menu, a
// match and the game-over panel come out, frame after frame, as drawing every
// triangle gives them, on a surface and on a window's software screen.
// Canvases that do not change, and the ground above the moving fireflies, are
// kept as pictures and put on a window's software screen: the same pictures
// within the rounding of a blend, and any change (a press, a label, a panel
// shown or hidden, the ground's colour) in the very next frame.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/ui/Text.h"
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
  // Reaches `m` undrawn, with the fireflies moving beneath the ground, then
  // draws on `screen` from the next frame.
  bool reachDrawnOn(Moment m, SDL_Renderer* screen) {
    RenderSystem& render = *engine().system<RenderSystem>();
    render.setRenderer(nullptr);
    if (!reach(m)) return false;
    find("Field/Fireflies")->setActive(true);
    render.setRenderer(screen);
    return true;
  }
};

TEST_F(FieldDraw, TheStillFieldCopiedFromItsTextureGivesThePixelsOfDrawingItAll) {
  const struct {
    const char* name;
    Moment moment;
  } moments[] = {{"the menu", Moment::Menu}, {"a match", Moment::Match}, {"the game-over panel", Moment::GameOver}};
  engine().setScreenSize(kW, kH);
  RenderSystem& render = *engine().system<RenderSystem>();
  // Canvases drawn directly: a kept one is the same within a blend's rounding, not pixel for pixel.
  engine().system<UISystem>()->setKeepStillCanvases(false);
  render.setKeepStillRuns(false);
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

// How far two pictures are apart: pixels that differ, and those that differ by
// more than one in a channel (where two translucent layers meet, each blend
// rounds on its own) and the most any channel differs.
struct Apart {
  int differ = 0, byTwo = 0, most = 0;
};
Apart apart(const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
  Apart d;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    int m = 0;
    for (int shift = 0; shift < 24; shift += 8)
      m = std::max(m, std::abs(static_cast<int>((a[i] >> shift) & 0xffu) - static_cast<int>((b[i] >> shift) & 0xffu)));
    d.differ += m > 0;
    d.byTwo += m > 1;
    d.most = std::max(d.most, m);
  }
  return d;
}

// The frame drawn again with every canvas and every renderer above the
// still bottom drawn directly.
std::vector<Uint32> drawnDirectly(engine::Engine& engine, const Screen& screen) {
  UISystem& ui = *engine.system<UISystem>();
  RenderSystem& render = *engine.system<RenderSystem>();
  ui.setKeepStillCanvases(false);
  render.setKeepStillRuns(false);
  render.render(engine);
  std::vector<Uint32> drawn = screen.pixels();
  ui.setKeepStillCanvases(true);
  render.setKeepStillRuns(true);
  return drawn;
}

void expectCloseTo(const std::vector<Uint32>& put, const std::vector<Uint32>& drawn) {
  ASSERT_EQ(put.size(), drawn.size());
  ASSERT_FALSE(put.empty()) << SDL_GetError();
  const Apart d = apart(put, drawn);
  EXPECT_LE(d.most, 2) << d.differ << " pixels differ";
  EXPECT_LE(d.byTwo, static_cast<int>(put.size() / 1000)) << "pixels that differ by two";
}

TEST_F(FieldDraw, KeptCanvasesAndGroundGiveThePicturesOfDrawingThem) {
  const struct {
    const char* name;
    Moment moment;
  } moments[] = {{"the menu", Moment::Menu}, {"a match", Moment::Match}, {"the game-over panel", Moment::GameOver}};
  engine().setScreenSize(kW, kH);
  RenderSystem& render = *engine().system<RenderSystem>();
  UISystem& ui = *engine().system<UISystem>();
  Screen screen(true);
  ASSERT_NE(screen.renderer(), nullptr) << SDL_GetError();
  for (const auto& m : moments) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(reachDrawnOn(m.moment, screen.renderer()));
    step(4);  // drawn, the same again (kept), put
    const uint64_t keeps = ui.canvasKeeps(), runKeeps = render.runKeeps();
    for (int frame = 0; frame < 3; ++frame) {
      step();
      EXPECT_GT(ui.canvasesPutLastFrame(), 0) << "frame " << frame;
      EXPECT_TRUE(render.putRunLastFrame()) << "the ground, above the moving fireflies, frame " << frame;
      const std::vector<Uint32> put = screen.pixels();
      expectCloseTo(put, drawnDirectly(engine(), screen));
    }
    EXPECT_LT(ui.canvasKeeps() - keeps, 3u) << "a kept picture is put, not kept afresh every frame";
    EXPECT_LT(render.runKeeps() - runKeeps, 3u);
  }
  ui.releaseTextures();
  render.setRenderer(nullptr);
}

// A change to what a kept canvas or the kept ground draws shows from the next
// frame on, as drawing it gives it: never the picture kept before it.
TEST_F(FieldDraw, AChangeToAKeptCanvasShowsInTheNextFrame) {
  const struct {
    const char* name;
    std::function<void()> change;
  } changes[] = {
      {"a button held down",
       [this] { pointerDown(engine().system<UISystem>()->screenCenter(*find("HUD/Menu/btnStart"))); }},
      {"a label changed", [this] { find("HUD/Menu/Cash")->getComponent<Text>()->setText("1234"); }},
      {"a label recoloured", [this] { find("HUD/Menu/Tagline")->getComponent<Text>()->setColor({1, 0.2f, 0.2f, 1}); }},
      {"a panel shown", [this] { click("HUD/Menu/MenuButtons/Settings"); }},
      {"a panel hidden", [this] { find("HUD/Menu/CharacterChoice")->setActive(false); }},
      {"the ground recoloured",
       [this] { find("Field/Ground")->getComponent<SpriteRenderer>()->color = {0.5f, 0.6f, 1, 1}; }},
  };
  engine().setScreenSize(kW, kH);
  RenderSystem& render = *engine().system<RenderSystem>();
  UISystem& ui = *engine().system<UISystem>();
  Screen screen(true);
  ASSERT_NE(screen.renderer(), nullptr) << SDL_GetError();
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(reachDrawnOn(Moment::Menu, screen.renderer()));
    step(6);
    ASSERT_GT(ui.canvasesPutLastFrame(), 0);
    ASSERT_TRUE(render.putRunLastFrame());
    const std::vector<Uint32> before = screen.pixels();
    c.change();
    // The frame after the change is drawn directly, the next keeps the new
    // picture, and those after put it: each as drawing it gives it.
    for (int frame = 0; frame < 3; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame) + " after the change");
      step();
      const std::vector<Uint32> after = screen.pixels();
      if (frame == 0) {
        EXPECT_GT(apart(before, after).byTwo, 20) << "the change shows";
      }
      expectCloseTo(after, drawnDirectly(engine(), screen));
    }
    pointerUp();
    step();
  }
  ui.releaseTextures();
  render.setRenderer(nullptr);
}

}  // namespace
