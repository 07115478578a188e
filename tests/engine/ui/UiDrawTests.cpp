/*
 * Checks the UI by reading back the pixels it draws through SDL's software renderer. The fixture
 * points the UI system at a 960 x 540 memory screen, so one screen pixel stands for two reference
 * pixels: elements are built in reference units, while sampled points and screenRect() are in
 * screen pixels. A test builds canvases, calls frame() to clear, step and flush, and only then
 * samples single pixels or counts matching ones in a rect. Changes made between frames must show
 * in the next one; texture counters cover what pixels can't tell.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "SoftwareScreen.h"
#include "UiFixture.h"

using namespace engine;
using ui_test::UiFixture;

namespace {

// Draws the UI into a memory surface through SDL's software renderer.
class UiDraw : public UiFixture {
 protected:
  void SetUp() override {
    engine().setScreenSize(kWidth, kHeight);  // half the reference size
    ASSERT_TRUE(screen_.ok()) << SDL_GetError();
    renderer_ = screen_.renderer();
    ui().setRenderer(renderer_);
  }
  // The UI system lives in the base fixture's engine and outlives screen_, a member of this class,
  // so it must let go of the renderer before the screen is destroyed.
  void TearDown() override { ui().setRenderer(nullptr); }
  // One frame drawn over black.
  void frame() {
    screen_.clear();
    step();
    screen_.flush();
  }
  // Rows count upwards from the bottom, as in screenRect(): a box at reference y 200..600 is found
  // at rows 100..300.
  SDL_Color at(int x, int y) const { return screen_.at(x, y); }
  static bool same(SDL_Color c, int r, int g, int b) { return c.r == r && c.g == g && c.b == b; }
  int countWhere(const UiRect& r, const std::function<bool(SDL_Color)>& pred) const {
    int n = 0;
    // The right and upper edges are exclusive, so adjoining rects share no pixel. Parts of a rect
    // that lie off the screen are skipped, not read.
    for (int y = int(r.y); y < int(r.y + r.h); ++y)
      for (int x = int(r.x); x < int(r.x + r.w); ++x)
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight && pred(at(x, y))) ++n;
    return n;
  }
  Image* box(SceneObject* parent, const std::string& name, Vec2 centre, Vec2 size, Color color) {
    auto* image = element(parent, name, centre, size)->addComponent<Image>();
    image->setColor(color);
    return image;
  }

  static constexpr int kWidth = 960, kHeight = 540;
  testing_support::SoftwareScreen screen_{kWidth, kHeight};
  SDL_Renderer* renderer_ = nullptr;
};

TEST_F(UiDraw, HigherSortingOrderDrawsOnTop) {
  auto* top = canvas("Top", 10);  // made first, drawn last
  auto* bottom = canvas("Bottom", 0);
  // Red spans reference x 400..800 and blue 700..1100, so on screen they cover 200..400 and
  // 350..550. They overlap at 350..400, where 375 is sampled; 700 is past both.
  box(top, "Red", {600, 400}, {400, 400}, {1, 0, 0, 1});
  box(bottom, "Blue", {900, 400}, {400, 400}, {0, 0, 1, 1});
  frame();
  // Reference (600..800 overlap) is screen x 400 at half scale.
  EXPECT_TRUE(same(at(375, 200), 255, 0, 0));  // the overlap
  EXPECT_TRUE(same(at(200, 200), 255, 0, 0));
  EXPECT_TRUE(same(at(500, 200), 0, 0, 255));
  EXPECT_TRUE(same(at(700, 200), 0, 0, 0));
  // The order is changed on a canvas already drawn, so it must be read again for the next frame.
  bottom->getComponent<Canvas>()->sortingOrder = 20;
  frame();
  EXPECT_TRUE(same(at(375, 200), 0, 0, 255));
}

// Later siblings and children draw over earlier ones; inactive objects not at all.
TEST_F(UiDraw, TreeOrderScaleAndActivation) {
  auto* root = canvas("Canvas");
  box(root, "Back", {960, 540}, {800, 400}, {0, 1, 0, 1});
  auto* front = box(root, "Front", {960, 540}, {400, 200}, {1, 1, 1, 1});
  // The position counts from Front's bottom-left corner, so (200, 100) is the middle of its 400 x
  // 200 box. On screen Dot covers x 455..505, Front 380..580 and Back 280..680, which gives each
  // sample below its own colour.
  box(&front->object(), "Dot", {200, 100}, {100, 100}, {1, 0, 0, 1});
  frame();
  EXPECT_TRUE(same(at(480, 270), 255, 0, 0));
  EXPECT_TRUE(same(at(420, 270), 255, 255, 255));
  EXPECT_TRUE(same(at(300, 270), 0, 255, 0));

  // Doubling Front about its centre also widens Dot to x 430..530, so 440, outside Dot before, now
  // turns red.
  front->object().transform().setLocalScale({2, 2, 1});  // covers all of Back now
  frame();
  EXPECT_TRUE(same(at(300, 270), 255, 255, 255));
  EXPECT_TRUE(same(at(440, 270), 255, 0, 0)) << "the child is scaled with it";

  // Dot goes with its inactive parent; otherwise the centre would still be red.
  front->object().setActive(false);
  frame();
  EXPECT_TRUE(same(at(480, 270), 0, 255, 0));
}

TEST_F(UiDraw, PressedButtonIsTinted) {
  auto* b = button(canvas("Canvas"), "Go", {960, 540}, {200, 200});
  b->object().getComponent<Image>()->setColor({1, 1, 1, 1});
  b->pressedColor = {0.5f, 0.5f, 0.5f, 1};
  frame();
  EXPECT_TRUE(same(at(480, 270), 255, 255, 255));
  // The pointer is given in screen pixels: the button covers 430..530 x 220..320 there.
  pointerDown({480, 270});
  frame();
  // White times 0.5 is 127.5, so either rounding is accepted.
  EXPECT_NEAR(at(480, 270).r, 128, 1);
  pointerUp();
  frame();
  EXPECT_TRUE(same(at(480, 270), 255, 255, 255));
}

TEST_F(UiDraw, ShapesKeepTheirCornersClear) {
  auto* root = canvas("Canvas");
  auto* round = box(root, "Round", {400, 540}, {300, 300}, {1, 1, 0, 1});
  round->shape = ImageShape::Rounded;
  round->cornerRadius = 60;
  auto* disc = box(root, "Disc", {1200, 540}, {300, 300}, {1, 1, 0, 1});
  disc->shape = ImageShape::Ellipse;
  disc->outlineWidth = 20;
  disc->outlineColor = {0, 0, 1, 1};
  frame();
  // Round: screen box 125..275 x 195..345; its corner pixel is outside the curve.
  EXPECT_TRUE(same(at(126, 196), 0, 0, 0));
  EXPECT_TRUE(same(at(200, 270), 255, 255, 0));
  // Two pixels inside the lower edge, midway between the corners, so a shape rounded too far would
  // leave it black.
  EXPECT_TRUE(same(at(200, 197), 255, 255, 0));  // the straight edge is filled to the border
  // Disc: centre (600, 270), radius 75, outline 10 pixels.
  EXPECT_TRUE(same(at(600, 270), 255, 255, 0));
  // 70 pixels from the centre falls inside the outline ring, which runs from 65 to 75.
  EXPECT_TRUE(same(at(600, 270 + 70), 0, 0, 255));
  // 70 pixels left and 70 down is about 99 from the centre: inside the disc's bounding box but
  // outside its radius of 75.
  EXPECT_TRUE(same(at(530, 200), 0, 0, 0));
}

TEST_F(UiDraw, TextIsDrawnFromACachedTexture) {
  auto* root = canvas("Canvas");
  auto* label = element(root, "Label", {960, 540}, {800, 200});
  auto* text = label->addComponent<Text>();
  text->setText("Quiver");
  text->fontSize = 80;
  text->setColor({1, 0, 0, 1});
  frame();
  const UiRect rect = label->getComponent<RectTransform>()->screenRect();
  // The margins leave out blended pixels at the letters' edges, so only nearly pure red counts.
  const auto red = [](SDL_Color c) { return c.r > 200 && c.g < 40 && c.b < 40; };
  const int inside = countWhere(rect, red);
  EXPECT_GT(inside, 200) << "the letters are drawn";
  EXPECT_EQ(countWhere({0, 0, float(kWidth), float(kHeight)}, red), inside) << "nothing outside the rect";
  EXPECT_EQ(text->textureRenders(), 1);

  frame();
  text->setColor({0, 1, 0, 1});  // re-tinted, not re-rendered
  frame();
  EXPECT_EQ(text->textureRenders(), 1);
  EXPECT_GT(countWhere(rect, [](SDL_Color c) { return c.g > 200 && c.r < 40; }), 200);

  text->setText("Quiver!");
  frame();
  EXPECT_EQ(text->textureRenders(), 2);
  label->transform().setLocalScale({0.5f, 0.5f, 1});  // an animation's scale only stretches it
  frame();
  EXPECT_EQ(text->textureRenders(), 2);
}

TEST_F(UiDraw, TextAlignmentPlacesTheText) {
  auto* root = canvas("Canvas");
  auto* label = element(root, "Label", {960, 540}, {1600, 600});
  auto* text = label->addComponent<Text>();
  text->setText("Hi");
  text->fontSize = 60;
  text->setColor({1, 1, 1, 1});
  const UiRect r = label->getComponent<RectTransform>()->screenRect();
  const auto lit = [](SDL_Color c) { return c.r > 128; };
  // "Hi" at size 60 is short enough to fit in one third of the 800 x 300 pixel rect, so the
  // opposite third must stay empty.
  const UiRect left{r.x, r.y, r.w / 3, r.h}, right{r.x + 2 * r.w / 3, r.y, r.w / 3, r.h};
  const UiRect upper{r.x, r.y + 2 * r.h / 3, r.w, r.h / 3}, lower{r.x, r.y, r.w, r.h / 3};
  struct Case {
    TextAlignment alignment;
    const UiRect* in;
    const UiRect* notIn;
  };
  // The corner alignments are checked once across and once up and down, since a single pair of
  // thirds would miss an error on the other axis.
  for (const Case& c : {Case{TextAlignment::UpperLeft, &left, &right}, Case{TextAlignment::UpperLeft, &upper, &lower},
                        Case{TextAlignment::LowerRight, &right, &left}, Case{TextAlignment::LowerRight, &lower, &upper},
                        Case{TextAlignment::MiddleLeft, &left, &upper}}) {
    text->alignment = c.alignment;
    frame();
    EXPECT_GT(countWhere(*c.in, lit), 20) << FieldCodec<TextAlignment>::write(c.alignment);
    EXPECT_EQ(countWhere(*c.notIn, lit), 0) << FieldCodec<TextAlignment>::write(c.alignment);
  }
}

TEST_F(UiDraw, SpriteFitsTheRect) {
  ShapeMesh bar;  // a 2 x 1 drawing, its pivot at its left end
  bar.points = {{0, -0.5f}, {2, -0.5f}, {2, 0.5f}, {0, 0.5f}};
  bar.triangles = {0, 1, 2, 0, 2, 3};
  bar.color = {1, 0, 0, 1};
  auto* image = box(canvas("Canvas"), "Icon", {960, 540}, {400, 400}, {1, 1, 1, 1});
  // The sprite must be placed by its bounds, not its pivot: with the pivot at the rect's centre
  // the bar would start at x 480 and miss the sample at 385.
  image->sprite = AssetRef<Sprite>("Bar", Sprite::fromMeshes("Bar", {bar}));
  frame();  // whole and centred: 200 x 100 pixels around (480, 270)
  EXPECT_TRUE(same(at(480, 270), 255, 0, 0));
  EXPECT_TRUE(same(at(385, 310), 255, 0, 0));
  EXPECT_TRUE(same(at(480, 330), 0, 0, 0));
  image->preserveAspect = false;  // stretched over the whole rect
  // The image's colour multiplies the mesh's: (0.5, 1, 1) times red gives half red and no green.
  // Row 360 is only covered once the bar is stretched to rows 170..370.
  image->setColor({0.5f, 1, 1, 1});
  frame();
  EXPECT_NEAR(at(480, 360).r, 128, 1);
  EXPECT_EQ(at(480, 360).g, 0);
}

// Drawn by the world renderer after the world, the UI is drawn once, on top.
TEST_F(UiDraw, WorldRendererTakesOverDrawing) {
  struct World : System {
    SDL_Renderer* renderer = nullptr;
    void render(Engine& e) override {
      if (auto* ui = e.system<UISystem>()) ui->drawCanvases(e, renderer);
    }
  };
  // addSystem hands back the added system, so its renderer can be set before the first frame runs.
  engine().addSystem(std::make_unique<World>()).renderer = renderer_;
  box(canvas("Canvas"), "Veil", {960, 540}, {400, 400}, {1, 1, 1, 0.5f});
  frame();  // the first frame is drawn by both
  frame();
  // Half white over black gives 128; drawing the veil twice would give about 191. The first
  // frame's double drawing leaves no trace, because frame() clears the screen.
  EXPECT_NEAR(at(480, 270).r, 128, 1) << "half white over black, drawn once";
}

TEST_F(UiDraw, WrappedTextBreaksAtTheRectWidth) {
  auto* label = element(canvas("Canvas"), "Label", {960, 540}, {500, 600});
  auto* text = label->addComponent<Text>();
  text->setText("one two three four five six");
  text->fontSize = 60;
  text->alignment = TextAlignment::UpperLeft;
  text->setColor({1, 1, 1, 1});
  const UiRect r = label->getComponent<RectTransform>()->screenRect();
  const auto lit = [](SDL_Color c) { return c.r > 128; };
  // Rows grow upwards, so taking 50 from the height cuts off the top strip, which holds the first
  // line (size 60 is about 30 pixels here).
  const UiRect belowFirstLine{r.x, r.y, r.w, r.h - 50};
  frame();
  EXPECT_EQ(countWhere(belowFirstLine, lit), 0) << "one line, overflowing to the right";
  text->wrap = true;
  frame();
  EXPECT_GT(countWhere(belowFirstLine, lit), 100);
  // The strip from the rect's right edge to the screen's, where the unwrapped line ran over, must
  // now be empty.
  EXPECT_EQ(countWhere({r.x + r.w, 0, float(kWidth) - (r.x + r.w), float(kHeight)}, lit), 0);
}

// A text that is gone gives its texture back.
TEST_F(UiDraw, TexturesOfRemovedTextsAreFreed) {
  auto* root = canvas("Canvas");
  auto label = [&](const std::string& name, float y) {
    auto* text = element(root, name, {960, y}, {800, 100})->addComponent<Text>();
    text->setText(name);
    return text;
  };
  label("Stays", 200);
  Text* removed = label("Removed", 500);
  Text* destroyed = label("Destroyed", 800);
  frame();
  ASSERT_EQ(ui().textTextureCount(), 3u);
  // Two ways for a text to go: the component alone is removed, or its whole object is destroyed.
  // Both must release the texture, and the check allows two frames for it.
  removed->object().removeComponent(removed);
  engine().destroy(&destroyed->object());
  frame();
  frame();
  EXPECT_EQ(ui().textTextureCount(), 1u) << "only the label still shown keeps its texture";
}

}  // namespace

namespace {

// What one text may ask of the renderer: its characters and its picture's
// size are bounded, each with one warning a text, and the frame goes on.
TEST_F(UiDraw, AHugeTextIsCutOrNotDrawnWithOneWarning) {
  struct Case {
    const char* what;
    std::string text;
    int fontSize;
    bool wrap;
    std::string warning;  // "" : drawn whole, no warning
    bool drawn;
  };
  // The last two cases stay below 2000 characters, so only the bound on the picture's size can
  // stop them. Too many characters are cut and the rest drawn; too large a picture is not drawn at
  // all.
  const Case cases[] = {
      {"ordinary", "Quiver", 60, false, "", true},
      {"10,000 characters, small", std::string(10000, 'W'), 20, true, "has more than 2000 characters", true},
      {"1,000 characters at size 512, unwrapped", std::string(1000, 'W'), 512, false, "pixels at size", false},
      {"1,500 characters at size 512, wrapped", std::string(1500, 'W'), 512, true, "pixels at size", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Warnings are counted over the whole log, so lines from an earlier case must not remain.
    Log::clear();
    SceneObject* root = canvas("C", 0);
    auto* label = element(root, "Label", {960, 540}, {1600, 800});
    auto* text = label->addComponent<Text>();
    text->setText(c.text);
    text->fontSize = c.fontSize;
    text->wrap = c.wrap;
    text->setColor({1, 1, 1, 1});
    frame();
    // A second frame with nothing changed: a warning given per frame would now count twice, and a
    // texture not cached would be rendered again.
    frame();
    int warnings = 0;
    for (const auto& line : Log::lines()) warnings += line.level == LogLevel::Warning;
    EXPECT_EQ(warnings, c.warning.empty() ? 0 : 1) << "once a text, not once a frame";
    if (!c.warning.empty()) {
      EXPECT_TRUE(loggedContaining("UI: the text of C/Label "));
      EXPECT_TRUE(loggedContaining(c.warning));
    }
    EXPECT_EQ(countWhere({0, 0, kWidth, kHeight}, [](SDL_Color p) { return p.r > 128; }) > 0, c.drawn);
    // At most one, not exactly one, because a text that is refused may never be rendered.
    EXPECT_LE(text->textureRenders(), 1);
    // The next case uses the same names and counts lit pixels over the whole screen, so this
    // canvas must be gone first; the extra frame lets the destruction take effect.
    engine().destroy(root);
    frame();
  }
}

}  // namespace
