/*
 * Checks where UI boxes land on the screen, from the canvas scale through anchors, pivot and
 * parent scale to nested canvases. Sizes and positions are given in reference pixels of a
 * 1920x1080 layout, and a canvas turns them into screen pixels with one scale for both axes.
 * Coordinates start at the bottom-left corner. The tests read the rects straight after a change
 * without stepping a frame, so a layout has to follow the current values at once.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"

using namespace engine;
using ui_test::UiFixture;

namespace {

// Takes the lower-left corner and the size. The small tolerance absorbs float rounding from scales
// and pivots.
void expectRect(const UiRect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3f);
  EXPECT_NEAR(r.y, y, 1e-3f);
  EXPECT_NEAR(r.w, w, 1e-3f);
  EXPECT_NEAR(r.h, h, 1e-3f);
}

struct ScreenCase {
  int width, height;
  float scale;
  Vec2 canvasSize;  // in reference pixels
};

class CanvasScale : public UiFixture, public testing::WithParamInterface<ScreenCase> {};

// The reference layout always fits: the smaller ratio wins and the other axis
// gets more reference pixels.
TEST_P(CanvasScale, FitsTheReferenceArea) {
  const ScreenCase c = GetParam();
  engine().setScreenSize(c.width, c.height);
  auto* root = canvas("Canvas");
  const UiLayout l = root->getComponent<Canvas>()->layout();
  EXPECT_NEAR(Canvas::scaleFor(c.width, c.height), c.scale, 1e-5f);
  EXPECT_NEAR(l.rect.w, c.canvasSize.x, 1e-2f);
  EXPECT_NEAR(l.rect.h, c.canvasSize.y, 1e-2f);
  // Mapped back to screen pixels, the canvas covers the screen exactly, whatever its size in
  // reference pixels.
  expectRect(l.screenRect(), 0, 0, float(c.width), float(c.height));
}

// For 1920x540 the ratios are 1 and 0.5, so 0.5 wins and the width becomes 1920 / 0.5 = 3840. For
// 1080x1920 it is 1080 / 1920 = 0.5625, and the height becomes 1920 / 0.5625 = 3413.333. A screen
// of zero size gets scale 1 and an empty canvas, which avoids a division by zero.
INSTANTIATE_TEST_SUITE_P(Screens, CanvasScale,
                         testing::Values(ScreenCase{1920, 1080, 1.f, {1920, 1080}},
                                         ScreenCase{960, 540, 0.5f, {1920, 1080}},
                                         ScreenCase{1920, 540, 0.5f, {3840, 1080}},
                                         ScreenCase{1080, 1920, 0.5625f, {1920, 3413.333f}},
                                         ScreenCase{0, 0, 1.f, {0, 0}}));

// The size is the span between the anchors plus sizeDelta, and anchoredPosition moves the pivot
// away from its anchor point. With the parent used below, the top-right case has its anchor at
// (1100, 700) and its pivot at (1090, 690); the pivot is the item's own top-right corner, so the
// 50x50 box starts at (1040, 640).
struct AnchorCase {
  const char* what;
  Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  UiRect expected;  // on a 1920x1080 screen
  friend void PrintTo(const AnchorCase& c, std::ostream* os) { *os << c.what; }
};

class Anchors : public UiFixture, public testing::WithParamInterface<AnchorCase> {};

TEST_P(Anchors, PlaceTheRectInItsParent) {
  const AnchorCase c = GetParam();
  auto* root = canvas("Canvas");
  // A parent box of 1000x500 with its corner at (100, 200).
  auto* parent = element(root, "Panel", {600, 450}, {1000, 500});
  auto* o = engine().createObject("Item", parent);
  auto* rt = o->addComponent<RectTransform>();
  rt->anchorMin = c.anchorMin;
  rt->anchorMax = c.anchorMax;
  rt->pivot = c.pivot;
  rt->anchoredPosition = c.anchoredPosition;
  rt->sizeDelta = c.sizeDelta;
  // The checks sit in a shared helper, so a failure would otherwise not say which case it came
  // from.
  SCOPED_TRACE(c.what);
  expectRect(rt->screenRect(), c.expected.x, c.expected.y, c.expected.w, c.expected.h);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Anchors,
    testing::Values(
        AnchorCase{"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {500, 400, 200, 100}},
        AnchorCase{"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {120, 210, 960, 480}},
        AnchorCase{"top-right corner, pivot at its own corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50},
                   {1040, 640, 50, 50}},
        AnchorCase{"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {0, 40}, {100, 205, 1000, 40}},
        AnchorCase{"moved from the centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-100, 50}, {10, 10},
                   {495, 495, 10, 10}}));

// A parent's scale shrinks it about its pivot and everything under it with it.
TEST_F(UiFixture, ScaleAppliesAboutThePivotToChildrenToo) {
  auto* root = canvas("Canvas");
  auto* panel = element(root, "Panel", {960, 540}, {400, 200});
  auto* child = element(panel, "Child", {100, 50}, {100, 50});  // the panel's lower-left quarter
  // The panel shrinks from 400x200 to 200x100 around (960, 540), so its corner moves to (860,
  // 490). The child's offset of (100, 50) from that corner halves to (50, 25), which puts its
  // centre at (910, 515).
  panel->transform().setLocalScale({0.5f, 0.5f, 1});
  expectRect(panel->getComponent<RectTransform>()->screenRect(), 860, 490, 200, 100);
  expectRect(child->getComponent<RectTransform>()->screenRect(), 885, 502.5f, 50, 25);
  EXPECT_EQ(ui().screenCenter(*child), Vec2(910, 515));

  // An object without a rect fills its parent's box.
  auto* plain = engine().createObject("Plain", child);
  auto layout = uiLayoutOf(*plain);
  ASSERT_TRUE(layout);
  expectRect(layout->screenRect(), 885, 502.5f, 50, 25);
}

TEST_F(UiFixture, ScreenSizeChangesTheLayout) {
  auto* root = canvas("Canvas");
  auto* corner = element(root, "Corner", {0, 0}, {100, 100});
  auto* rt = corner->getComponent<RectTransform>();
  // The anchored position is (0, 0), so the element's top-right corner lies on the canvas's. At
  // half the screen size it is still pinned there, 50 pixels wide, starting at 960 - 50 = 910.
  rt->anchorMin = rt->anchorMax = rt->pivot = {1, 1};  // pinned to the top-right corner
  expectRect(rt->screenRect(), 1820, 980, 100, 100);
  engine().setScreenSize(960, 540);
  expectRect(rt->screenRect(), 910, 490, 50, 50);
}

// Without a canvas above it an element has no layout. Callers get an empty rect or (0, 0) and a
// log line instead of a failure, so (0, 0) alone does not prove a real position.
TEST_F(UiFixture, ObjectsOffCanvasHaveNoScreenRect) {
  auto* loose = engine().createObject("Loose");
  auto* rt = loose->addComponent<RectTransform>();
  EXPECT_EQ(rt->screenRect(), UiRect{});
  EXPECT_FALSE(uiLayoutOf(*loose));
  EXPECT_EQ(ui().screenCenter(*loose), Vec2(0, 0));
  EXPECT_TRUE(loggedContaining("Loose is not on a canvas"));
}

// A canvas inside another canvas's tree is a layer of its own over the whole screen.
TEST_F(UiFixture, NestedCanvasSpansTheScreen) {
  auto* root = canvas("Canvas");
  auto* panel = element(root, "Panel", {300, 300}, {200, 200});
  auto* inner = engine().createObject("Overlay", panel);
  inner->addComponent<Canvas>();
  // Measured from the panel's corner at (200, 200), this centre would land at (1160, 740). It
  // lands at (960, 540) because the inner canvas starts again from the screen's corner.
  auto* item = element(inner, "Item", {960, 540}, {100, 100});
  expectRect(item->getComponent<RectTransform>()->screenRect(), 910, 490, 100, 100);
  EXPECT_EQ(uiCanvasOf(*item), inner->getComponent<Canvas>());
}

}  // namespace
