#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "RenderTestSupport.h"
#include "TempAssets.h"
#include "engine/platform/Platform.h"
#include "engine/render/Geometry.h"
#include "engine/render/PresentSystem.h"
#include "engine/render/RenderSystem.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr int kW = 320, kH = 180;

// Stands in for the UI: draws a magenta box in the bottom-left corner after the world.
class Overlay : public System {
 public:
  void render(Engine& e) override {
    GeometryBatch b;
    b.rect({0, 0}, {40, 30}, Color{1, 0, 1, 1});
    if (auto* rs = e.system<RenderSystem>()) b.draw(rs->renderer(), e.screenHeight());
  }
};

// Asks for a capture in its frame tick, then changes what will be drawn: the
// capture must show the frame as it ends.
class CaptureAsker : public Component {
  QUIVER_COMPONENT(CaptureAsker)
 public:
  uint64_t atFrame = 0;
  std::string path;
  Handle<SceneObject> target;
  void update() override {
    if (engine().time().frameCount != atFrame) return;
    Platform::current().requestCapture(path);
    if (SceneObject* t = target.get()) t->getComponent<SpriteRenderer>()->setColor({0, 1, 0, 1});
  }
  static void describe(TypeBuilder<CaptureAsker>&) {}
};

struct Pixel {
  int r, g, b;
};

class Capture : public testing_support::EngineFixture {
 protected:
  Capture() {
    surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
    renderer = SDL_CreateSoftwareRenderer(surface);
    engine().setScreenSize(kW, kH);
    render = &engine().addSystem(std::make_unique<RenderSystem>());
    engine().addSystem(std::make_unique<Overlay>());
    present = &engine().addSystem(std::make_unique<PresentSystem>());
    render->setRenderer(renderer);
    Camera* cam = render_test::addCamera(engine(), 5);
    cam->background = {0, 0, 1, 1};
    // A white square, two units wide, in the middle of the screen.
    box = engine().createObject("Box");
    box->addComponent<SpriteRenderer>()->setSprite(
        render_test::spriteFrom(R"({"shapes": [{"type": "rect", "size": [2, 2], "fill": "#ffffff"}]})"));
    asker = engine().createObject("Asker")->addComponent<CaptureAsker>();
    asker->target = box;
  }
  ~Capture() override {
    engine_.reset();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  // A pixel of a PNG, with y counted from the bottom as everywhere else.
  static Pixel pixelAt(const std::string& file, int x, int y) {
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> loaded(IMG_Load(file.c_str()), SDL_FreeSurface);
    EXPECT_TRUE(loaded) << IMG_GetError();
    if (!loaded) return {-1, -1, -1};
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgba(
        SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
    EXPECT_EQ(rgba->w, kW);
    EXPECT_EQ(rgba->h, kH);
    const auto* p = static_cast<const uint8_t*>(rgba->pixels) + (kH - 1 - y) * rgba->pitch + x * 4;
    return {p[0], p[1], p[2]};
  }
  testing_support::TempAssets assets;  // a throw-away folder to write into
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  RenderSystem* render = nullptr;
  PresentSystem* present = nullptr;
  SceneObject* box = nullptr;
  CaptureAsker* asker = nullptr;
};

void expectPixel(Pixel p, int r, int g, int b) {
  EXPECT_NEAR(p.r, r, 2);
  EXPECT_NEAR(p.g, g, 2);
  EXPECT_NEAR(p.b, b, 2);
}

TEST_F(Capture, AskedForByAComponentAndWrittenAfterTheWholeFrameIsDrawn) {
  const std::string file = assets.path("shots/run 1/0003 shot.png");  // folders made on the way
  asker->path = file;
  asker->atFrame = 3;
  step(3);
  EXPECT_FALSE(fs::exists(file));
  step();
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(present->written(), 1);
  expectPixel(pixelAt(file, kW / 2, kH / 2), 0, 255, 0);  // the colour set after asking
  expectPixel(pixelAt(file, kW - 5, kH - 5), 0, 0, 255);  // the camera's background
  expectPixel(pixelAt(file, 5, 5), 255, 0, 255);          // drawn after the world
  ASSERT_EQ(Platform::current().captures().size(), 1u);
  EXPECT_EQ(Platform::current().captures()[0].frame, 3u);

  step(2);  // one file per request: nothing more is written
  EXPECT_EQ(present->written(), 1);
}

TEST_F(Capture, HeadlessRequestsAreRecordedAndNeverWrittenLater) {
  render->setRenderer(nullptr);
  const std::string file = assets.path("headless.png");
  asker->path = file;
  asker->atFrame = 1;
  step(2);
  render->setRenderer(renderer);
  step(2);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(present->written(), 0);
  ASSERT_EQ(Platform::current().captures().size(), 1u);
  EXPECT_EQ(Platform::current().captures()[0].path, file);
}

TEST_F(Capture, AnUnwritablePathIsLoggedAndTheRunGoesOn) {
  const std::string blocker = assets.write("blocker", "a file, not a folder");
  asker->path = blocker + "/inside.png";
  asker->atFrame = 0;
  step(2);
  EXPECT_EQ(present->written(), 0);
  EXPECT_TRUE(loggedContaining("screen capture " + asker->path + ": cannot create the folder"));
  EXPECT_NE(writePngCapture(nullptr, "x.png"), "");
}

}  // namespace
