#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "AdsFixture.h"
#include "SoftwareScreen.h"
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
    ASSERT_TRUE(screen_.ok()) << SDL_GetError();
    ui_ = &engine().addSystem(std::make_unique<UISystem>());
    ui_->setRenderer(screen_.renderer());

    SceneObject* hud = engine().createObject("Hud");
    hud->addComponent<RectTransform>()->stretch();
    hud->addComponent<Canvas>()->sortingOrder = 20000;
    SceneObject* red = engine().createObject("Red", hud);
    red->addComponent<RectTransform>()->stretch();
    red->addComponent<Image>()->setColor({1, 0, 0, 1});
  }
  void TearDown() override {
    if (ui_) ui_->setRenderer(nullptr);
  }
  void frame() {
    screen_.clear();
    step();
    screen_.flush();
  }
  SDL_Color at(int x, int y) const { return screen_.at(x, y); }

  testing_support::SoftwareScreen screen_{kWidth, kHeight};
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
  if (const char* path = std::getenv("QUIVER_AD_CARD_PNG")) IMG_SavePNG(screen_.surface(), path);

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
