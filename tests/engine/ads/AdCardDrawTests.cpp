#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "AdsFixture.h"
#include "engine/render/ui/Canvas.h"
#include "engine/render/ui/Image.h"
#include "engine/render/ui/RectTransform.h"
#include "engine/render/ui/UISystem.h"

using namespace engine;

namespace {

// The card drawn by the software renderer over a game canvas of flat red.
class AdCardDraw : public testing_support::AdsFixture {
 protected:
  static constexpr int kWidth = 960, kHeight = 540;
  void SetUp() override {
    engine().setScreenSize(kWidth, kHeight);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface_, nullptr) << SDL_GetError();
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(renderer_, nullptr) << SDL_GetError();
    ui_ = &engine().addSystem(std::make_unique<UISystem>());
    ui_->setRenderer(renderer_);

    SceneObject* hud = engine().createObject("Hud");
    hud->addComponent<RectTransform>()->stretch();
    hud->addComponent<Canvas>()->sortingOrder = 20000;
    SceneObject* red = engine().createObject("Red", hud);
    red->addComponent<RectTransform>()->stretch();
    red->addComponent<Image>()->setColor({1, 0, 0, 1});
  }
  void TearDown() override {
    if (ui_) ui_->setRenderer(nullptr);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
  }
  void frame() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    step();
    SDL_RenderFlush(renderer_);
  }
  SDL_Color at(int x, int y) const {  // origin bottom-left
    const auto* row = static_cast<const Uint8*>(surface_->pixels) + (kHeight - 1 - y) * surface_->pitch;
    const Uint8* p = row + x * 4;
    return SDL_Color{p[0], p[1], p[2], p[3]};
  }

  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  UISystem* ui_ = nullptr;
};

TEST_F(AdCardDraw, TheCardCoversEveryCanvasOfTheGame) {
  auto* ads = addService<RewardedVideoService>("Ads");
  step(6);
  frame();
  EXPECT_EQ(at(10, 10).r, 255);

  ads->ShowRewardedVideo("rewardedVideo", [](VideoResult) {});
  for (int i = 0; i < 6; ++i) frame();
  ASSERT_TRUE(ads->card().skipShown());
  if (const char* path = std::getenv("QUIVER_AD_CARD_PNG")) IMG_SavePNG(surface_, path);

  // Outside the panel: the backdrop, dark, with barely a trace of the red beneath.
  SDL_Color corner = at(10, 10);
  EXPECT_LT(corner.r, 40);
  EXPECT_LT(corner.g, 40);
  // Inside the panel (centre of the screen): the panel's own navy.
  SDL_Color panel = at(kWidth / 2, kHeight / 2 - 60);
  EXPECT_LT(panel.r, 60);
  EXPECT_GT(panel.b, panel.r);
  // The skip control where the layout puts it, lighter than the panel.
  Vec2 skip = ui_->screenCenter(*ads->card().skipControl());
  SDL_Color button = at(static_cast<int>(skip.x) - 60, static_cast<int>(skip.y));
  EXPECT_GT(button.b, panel.b);
}

}  // namespace
