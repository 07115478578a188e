// The shipped game scene in windows of every shape: the view keeps the
// field's aspect inside bars, the archer, the enemies' side and every control
// stay in view, and the pointer lands where the player sees it.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "app/Display.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Settings.h"
#include "engine/render/ui/Button.h"
#include "engine/render/ui/RectTransform.h"
#include "engine/store/PersistentStore.h"
#include "game/enemies/ManagerEnamy.h"
#include "game/match/Uimanager.h"
#include "game/menus/GameManager.h"
#include "game/player/Controil.h"

using namespace engine;
using game::Controil;
using game::GameManager;
using game::Uimanager;

namespace {

// The name becomes the test's suffix through the generator at the bottom, so it must be unique and
// made of letters and digits, as GoogleTest requires.
struct Shape {
  const char* name;
  int width, height;
};

class ScreenShapes : public testing_support::GameFixture, public ::testing::WithParamInterface<Shape> {
 protected:
  // The view is fitted before the match starts, so the scene comes up at the view's size and not
  // the window's. The closing step gives the play controls a frame before a test reads their
  // rectangles.
  void SetUp() override {
    const Shape s = GetParam();
    view = app::applyView(engine(), *input, s.width, s.height, Settings::getFloat("view.aspect", 0));
    ASSERT_TRUE(startMatch());
    GameManager::instance->enableAfterPlayBtn();
    step();
  }
  // A screen pixel (the whole window, origin bottom-left) for a view pixel.
  Vec2 onScreen(Vec2 inView) const { return inView + Vec2(static_cast<float>(view.x), static_cast<float>(view.y)); }
  // Takes view pixels, as worldToScreen and screenRect give them, not window pixels. The edges
  // count as inside, so a control flush with the border passes.
  bool inView(Vec2 p) const {
    return p.x >= 0 && p.y >= 0 && p.x <= static_cast<float>(view.width) && p.y <= static_cast<float>(view.height);
  }
  // Takes window pixels, bars included. Each event gets its own step, so a press and its release
  // are handled in separate frames.
  void send(InputEvent::Kind kind, Vec2 screen) {
    input->push(InputEvent::pointer(0, kind, screen));
    step();
  }
  app::ViewRect view;
};

TEST_P(ScreenShapes, TheViewKeepsTheFieldsAspectInsideTheScreen) {
  const Shape s = GetParam();
  // Sizes are whole pixels, so the aspect can be slightly off: 900 wide asks for a height of
  // 506.25, and 900 / 506 is about 1.7787 against 1.7778.
  EXPECT_NEAR(static_cast<double>(view.width) / view.height, 16.0 / 9.0, 0.01);
  EXPECT_TRUE(view.width == s.width || view.height == s.height) << "the view fills one side";
  EXPECT_GE(view.x, 0);
  EXPECT_GE(view.y, 0);
  EXPECT_EQ(engine().screenWidth(), view.width) << "the aiming area is the view's";
  EXPECT_EQ(engine().screenHeight(), view.height);
}

TEST_P(ScreenShapes, TheArcherTheEnemiesAndEveryControlAreInView) {
  Camera* camera = Camera::main();
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(Controil::instance, nullptr);
  EXPECT_TRUE(inView(camera->worldToScreen(Controil::instance->object().transform().position())));
  ASSERT_NE(game::ManagerEnamy::instance, nullptr);
  // The spawner's free points are where archers will appear, so they are checked while no archer
  // needs to be there.
  for (const TransformRef& spot : game::ManagerEnamy::instance->tranformEnamy)
    if (spot) {
      EXPECT_TRUE(inView(camera->worldToScreen(spot->position()))) << spot->object().path();
    }
  int controls = 0;
  for (Button* b : engine().findComponents<Button>(false)) {
    const UiRect r = b->object().getComponent<RectTransform>()->screenRect();
    EXPECT_TRUE(inView(r.min()) && inView(r.max())) << b->object().path();
    ++controls;
  }
  // Without this count the loop above would also pass on a scene with no buttons at all.
  EXPECT_GT(controls, 3) << "the match's controls are up";
}

TEST_P(ScreenShapes, ThePointerAimsAtTheWorldPointUnderIt) {
  Camera* camera = Camera::main();
  Controil* archer = Controil::instance;
  ASSERT_TRUE(camera && archer);
  // One unit to the archer's right at height 2, given in world space so that the marker can be
  // compared with it directly.
  const Vec3 target(archer->object().transform().position().x + 1, 2, 0);
  // worldToScreen answers in view pixels and onScreen adds the bars. In a window with bars, a game
  // that forgot to take them off again would put the marker away from the target.
  send(InputEvent::Kind::Move, onScreen(camera->worldToScreen(target)));
  const Vec3 marker = archer->PointCheck->position();
  EXPECT_NEAR(marker.x, target.x, 0.02);
  EXPECT_NEAR(marker.y, target.y, 0.02);
}

TEST_P(ScreenShapes, TheUiTakesPressesWhereItIsDrawnAndABarTakesNone) {
  GameManager* menus = GameManager::instance;
  const SceneObject* pause = engine().findByPath("HUD/btnPause");
  ASSERT_NE(pause, nullptr);
  const Vec2 centre = pause->getComponent<RectTransform>()->screenRect().center();
  // A 16:9 window has no bars, so there this block is skipped and just the click below is tested.
  if (view.x > 0 || view.y > 0) {
    // Beside the view, level with the button or over it: a bar.
    const Vec2 bar = view.x > 0 ? Vec2(static_cast<float>(view.x) / 2, onScreen(centre).y)
                                : Vec2(onScreen(centre).x, static_cast<float>(view.y) / 2);
    send(InputEvent::Kind::Down, bar);
    EXPECT_FALSE(engine().rawPointer().down) << "a press on a bar is not a press";
    send(InputEvent::Kind::Up, bar);
    // A pending GetNewArrchy call is the trace a shot leaves, so its absence shows that no arrow
    // was loosed.
    EXPECT_FALSE(Controil::instance->isInvoking("GetNewArrchy")) << "and its release shoots nothing";
    EXPECT_FALSE(menus->pausePanel->activeSelf());
  }
  send(InputEvent::Kind::Down, onScreen(centre));
  send(InputEvent::Kind::Up, onScreen(centre));
  EXPECT_TRUE(menus->pausePanel->activeSelf()) << "the pause button took the click";
}

// The shapes cover each placement of bars: 1280x720 fits exactly, 2520x1080 leaves 600 pixels of
// width beside a 1920 wide view, and the other three leave height over.
INSTANTIATE_TEST_SUITE_P(Shapes, ScreenShapes,
                         ::testing::Values(Shape{"wide16x9", 1280, 720}, Shape{"fourByThree", 1024, 768},
                                           Shape{"square", 900, 900}, Shape{"ultrawide21x9", 2520, 1080},
                                           Shape{"portrait", 720, 1280}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
