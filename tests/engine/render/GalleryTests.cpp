#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "EngineFixture.h"
#include <unistd.h>
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PresentSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ui/RectTransform.h"
#include "engine/render/ui/UISystem.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr int kGalleryW = 1920, kGalleryH = 1080;

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// The gallery scene drawn by the engine's own systems into a software
// renderer, as the app's offscreen mode does.
class Gallery : public testing_support::EngineFixture {
 protected:
  Gallery() {
    surface = SDL_CreateRGBSurfaceWithFormat(0, kGalleryW, kGalleryH, 32, SDL_PIXELFORMAT_RGBA32);
    renderer = SDL_CreateSoftwareRenderer(surface);
    engine().setScreenSize(kGalleryW, kGalleryH);
    engine().addSystem(std::make_unique<UISystem>()).setRenderer(renderer);
    engine().addSystem(std::make_unique<AnimationSystem>());
    engine().addSystem(std::make_unique<RenderSystem>()).setRenderer(renderer);
    engine().addSystem(std::make_unique<PresentSystem>());
  }
  ~Gallery() override {
    engine_.reset();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  // Runs frames 0 to 29 and captures frame 29.
  std::string captureFrame29() {
    const std::string err = loadScene("gallery");
    EXPECT_EQ(err, "");
    step(29);
    const char* keep = std::getenv("QUIVER_GALLERY_PNG");  // to look at it
    const std::string file = keep ? std::string(keep) : (folder / "0029 shot.png").string();
    Platform::current().requestCapture(file);
    step();
    EXPECT_TRUE(fs::exists(file));
    image.reset(IMG_Load(file.c_str()));
    EXPECT_TRUE(image) << IMG_GetError();
    if (image) image.reset(SDL_ConvertSurfaceFormat(image.get(), SDL_PIXELFORMAT_RGBA32, 0));
    return file;
  }
  // A pixel, y from the bottom.
  Rgb at(int x, int y) const {
    const auto* p = static_cast<const uint8_t*>(image->pixels) + (kGalleryH - 1 - y) * image->pitch + x * 4;
    return {p[0], p[1], p[2]};
  }
  Rgb atWorld(Vec3 world) const {
    const Vec2 p = Camera::main()->worldToScreen(world);
    return at(static_cast<int>(p.x), static_cast<int>(p.y));
  }
  // Whether any pixel of a box (pixels, y from the bottom) is near the colour.
  bool anyNear(int x0, int y0, int x1, int y1, Rgb c, int tolerance = 24) const {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const Rgb p = at(x, y);
        if (std::abs(p.r - c.r) + std::abs(p.g - c.g) + std::abs(p.b - c.b) <= tolerance) return true;
      }
    return false;
  }

  // Captures go to a folder of this run; the scene comes from the real assets.
  const fs::path folder = fs::temp_directory_path() / ("quiver-gallery-" + std::to_string(::getpid()));
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> image{nullptr, SDL_FreeSurface};
};

Rgb hex(unsigned v) { return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)}; }

void expectNear(Rgb got, Rgb want, const char* what, int tolerance = 12) {
  EXPECT_LE(std::abs(got.r - want.r) + std::abs(got.g - want.g) + std::abs(got.b - want.b), tolerance)
      << what << ": got (" << got.r << ", " << got.g << ", " << got.b << ")";
}

TEST_F(Gallery, ScreenshotShowsEveryKindInItsPlace) {
  captureFrame29();
  ASSERT_TRUE(image);
  ASSERT_NE(Camera::main(), nullptr);
  // Sky and ground.
  expectNear(at(kGalleryW / 2, kGalleryH - 20), hex(0x9fd3e6), "sky");
  expectNear(at(kGalleryW / 4, 40), hex(0x6aa84f), "ground");
  // Rings where the particles do not reach, beside the bull's-eye dot.
  expectNear(atWorld({-3.2f + 0.12f, -0.3f, 0}), hex(0xffc93c), "facing target's gold");
  expectNear(atWorld({-3.2f - 0.575f, -0.3f, 0}), hex(0x3d8bd9), "facing target's blue ring");
  expectNear(atWorld({-3.2f, -0.3f - 0.8f, 0}), hex(0x2e3440), "facing target's black ring");
  expectNear(atWorld({3.4f, -0.3f - 0.575f, 0}), hex(0x3d8bd9), "turned target's blue ring below the gold");
  // The target turned 60 degrees about y is drawn half as wide as the facing
  // one and as high: measured on its white ring's row and column.
  const Rgb white = hex(0xf7f4ec);
  const auto extent = [&](Vec3 center, bool horizontal) {
    const Vec2 c = Camera::main()->worldToScreen(center);
    int lo = 1 << 20, hi = -1;
    for (int d = -200; d <= 200; ++d) {
      const int x = int(c.x) + (horizontal ? d : 0), y = int(c.y) + (horizontal ? 0 : d);
      const Rgb p = at(x, y);
      if (std::abs(p.r - white.r) + std::abs(p.g - white.g) + std::abs(p.b - white.b) <= 12)
        lo = std::min(lo, d), hi = std::max(hi, d);
    }
    return hi - lo;
  };
  // The white ends where the outline (0.04 wide on the unit rim) begins.
  const float ppu = Camera::main()->pixelsPerUnit(), rim = 0.98f, row = 0.3f / 1.15f;
  const float across = 2 * 1.15f * std::sqrt(rim * rim - row * row) * ppu, high = 2 * 1.15f * rim * ppu;
  EXPECT_NEAR(extent({-3.2f, -0.3f - 0.3f, 0}, true), across, 4);
  EXPECT_NEAR(extent({3.4f, -0.3f - 0.3f, 0}, true), across * 0.5f, 4);
  EXPECT_NEAR(extent({-3.2f, -0.3f, 0}, false), high, 4);
  EXPECT_NEAR(extent({3.4f, -0.3f, 0}, false), high, 4);
  // The flight path's line strip, at one of its points.
  const auto* path = engine().findByPath("Flight Path")->getComponent<LineRenderer>();
  ASSERT_NE(path, nullptr);
  expectNear(atWorld(path->getPosition(10)), hex(0xff8a3d), "flight path");
  // Particles above the turned target: warm sparks somewhere in the box.
  auto* sparks = engine().findByPath("Sparks")->getComponent<ParticleSystem>();
  EXPECT_GT(sparks->particleCount(), 20);
  const Vec2 s = Camera::main()->worldToScreen({3.4f, -0.3f, 0});
  EXPECT_TRUE(anyNear(int(s.x) - 300, int(s.y) + 30, int(s.x) + 300, int(s.y) + 400, hex(0xffc13c), 60));
  // The UI, where its layout puts it: the title panel and its dark text, the
  // control panel, the slider filled to 7 of 10, the button.
  const auto rectOf = [&](const char* path) {
    SceneObject* o = engine().findByPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? o->getComponent<RectTransform>()->screenRect() : UiRect{};
  };
  const UiRect title = rectOf("Canvas/Title Panel");
  expectNear(at(int(title.x) + 20, int(title.y) + 20), hex(0xfbfcfd), "title panel", 20);
  EXPECT_TRUE(anyNear(int(title.x) + 20, int(title.center().y), int(title.x + title.w) - 20, int(title.y + title.h) - 10,
                      hex(0x263238), 40))
      << "title text";
  const UiRect panel = rectOf("Canvas/Control Panel");
  expectNear(at(int(panel.x) + 12, int(panel.center().y)), hex(0x2b3438), "control panel", 24);
  const UiRect slider = rectOf("Canvas/Control Panel/Power Slider");
  const int sy = int(slider.center().y);
  expectNear(at(int(slider.x + slider.w * 0.1f), sy), hex(0xffc93c), "slider fill");
  expectNear(at(int(slider.x + slider.w * 0.65f), sy), hex(0xffc93c), "slider fill up to its value");
  expectNear(at(int(slider.x + slider.w * 0.75f), sy), hex(0x455a64), "slider beyond its value");
  const UiRect button = rectOf("Canvas/Control Panel/Shoot Button");
  expectNear(at(int(button.x) + 20, int(button.center().y)), hex(0xe84a4a), "button");
  EXPECT_TRUE(anyNear(int(button.x), int(button.y), int(button.x + button.w), int(button.y + button.h),
                      hex(0xffffff), 10))
      << "button label";
}

// The same scene without drawing (headless): its state goes on all the same.
class GalleryHeadless : public testing_support::EngineFixture {
 protected:
  GalleryHeadless() {
    engine().setScreenSize(kGalleryW, kGalleryH);
    ui = &engine().addSystem(std::make_unique<UISystem>());
    engine().addSystem(std::make_unique<AnimationSystem>());
    engine().addSystem(std::make_unique<RenderSystem>());
    engine().addSystem(std::make_unique<PresentSystem>());
    EXPECT_EQ(loadScene("gallery"), "");
  }
  UISystem* ui = nullptr;
};

TEST_F(GalleryHeadless, AnimatorOnUnscaledTimePlaysAtTimeScaleZeroWhileParticlesStand) {
  engine().setTimeScale(0);
  SceneObject* panel = engine().findByPath("Canvas/Control Panel");
  auto* animator = panel->getComponent<Animator>();
  ASSERT_NE(animator, nullptr);
  auto* sparks = engine().findByPath("Sparks")->getComponent<ParticleSystem>();
  step();
  const auto frozen = sparks->particles();
  EXPECT_EQ(frozen.size(), 20u);  // the burst, and nothing more while time stands
  step(8);
  const float popping = panel->transform().localScale().x;
  EXPECT_GT(popping, 0.05f);
  EXPECT_LT(popping, 1.1f);
  step(20);
  EXPECT_EQ(animator->currentState(), "Idle");
  EXPECT_NEAR(panel->transform().localScale().x, 1.f, 1e-4f);
  ASSERT_EQ(sparks->particles().size(), frozen.size());
  for (size_t i = 0; i < frozen.size(); ++i) EXPECT_EQ(sparks->particles()[i].position, frozen[i].position);
}

TEST_F(GalleryHeadless, ShootButtonBurstsTheSparks) {
  step(40);  // the panel has popped in
  auto* sparks = engine().findByPath("Sparks")->getComponent<ParticleSystem>();
  sparks->Stop();
  const int before = sparks->particleCount();
  tap(ui->screenCenter(*engine().findByPath("Canvas/Control Panel/Shoot Button")));
  EXPECT_EQ(sparks->particleCount(), before + 40);
}

}  // namespace
