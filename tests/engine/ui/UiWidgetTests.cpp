#include <gtest/gtest.h>

#include <cmath>

#include "UiFixture.h"

using namespace engine;
using ui_test::UiFixture;

namespace {

struct SliderCase {
  float min, max;
  bool whole;
  float set;
  float expected;
};

class SliderValue : public UiFixture, public testing::WithParamInterface<SliderCase> {};

TEST_P(SliderValue, IsClampedToItsRange) {
  const SliderCase c = GetParam();
  auto* s = engine().createObject("Slider")->addComponent<Slider>();
  s->setMinValue(c.min);
  s->setMaxValue(c.max);
  s->setWholeNumbers(c.whole);
  s->setValue(c.set);
  EXPECT_FLOAT_EQ(s->value(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SliderValue,
                         testing::Values(SliderCase{0, 10, false, 4.5f, 4.5f},    // inside
                                         SliderCase{0, 10, false, -3, 0},         // below
                                         SliderCase{0, 10, false, 12, 10},        // above
                                         SliderCase{0, 10, true, 4.4f, 4},        // rounded down
                                         SliderCase{0, 10, true, 4.6f, 5},        // rounded up
                                         SliderCase{0, 10, true, 99, 10},         // rounded and clamped
                                         SliderCase{-5, 5, false, NAN, -5},       // not a number
                                         SliderCase{0.2f, 0.8f, true, 0.5f, 0.2f},  // no whole number inside
                                         SliderCase{3, 3, false, 7, 3}));         // empty range

// Scene data may set the value before the range; the value read is always in range.
TEST_F(UiFixture, SliderValueFollowsRangeChanges) {
  auto* s = engine().createObject("Slider")->addComponent<Slider>();
  s->setMaxValue(100);
  s->setValue(80);
  EXPECT_FLOAT_EQ(s->value(), 80);
  s->setMaxValue(50);
  EXPECT_FLOAT_EQ(s->value(), 50);
  s->setMaxValue(100);  // the value set is kept and read through the range
  EXPECT_FLOAT_EQ(s->value(), 80);
  s->setMinValue(90);
  EXPECT_FLOAT_EQ(s->value(), 90);
  s->setMinValue(0);
  s->setMaxValue(50);
  const auto* info = TypeRegistry::instance().of(*s);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->field("value")->write(*s), Json(50.0f));
}

TEST_F(UiFixture, SliderFillStretchesToTheValue) {
  auto* root = canvas("Canvas");
  auto* bar = element(root, "Health", {960, 540}, {400, 40});
  auto* slider = bar->addComponent<Slider>();
  auto* fillObject = engine().createObject("Fill", bar);  // no rect of its own: one is added
  slider->fill = fillObject->addComponent<Image>();
  slider->setMaxValue(200);
  slider->setValue(50);
  const UiRect r = fillObject->getComponent<RectTransform>()->screenRect();
  EXPECT_FLOAT_EQ(r.x, 760);
  EXPECT_FLOAT_EQ(r.w, 100);
  EXPECT_FLOAT_EQ(r.h, 40);
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.25f);
  slider->setValue(500);
  EXPECT_FLOAT_EQ(fillObject->getComponent<RectTransform>()->screenRect().w, 400);
}

TEST_F(UiFixture, TextIsMeasuredWithoutARenderer) {
  auto* t = engine().createObject("Label")->addComponent<Text>();
  EXPECT_EQ(t->preferredSize(), Vec2(0, 0));
  t->setText("Score 10");
  const Vec2 small = t->preferredSize();
  EXPECT_GT(small.x, 0);
  EXPECT_GT(small.y, 0);
  t->fontSize *= 2;
  const Vec2 big = t->preferredSize();
  EXPECT_NEAR(big.x / small.x, 2.f, 0.2f);
  t->setText("Score 10\nBest 20");  // two lines: about twice as tall
  EXPECT_NEAR(t->preferredSize().y / big.y, 2.f, 0.2f);
}

// The state dump shows what a player sees: the text, the value, the colour, the order.
TEST_F(UiFixture, DumpShowsVisibleState) {
  auto* root = canvas("Canvas", 7);
  auto* label = engine().createObject("Label", root);
  auto* t = label->addComponent<Text>();
  t->setText("Wave 3");
  auto* image = label->addComponent<Image>();
  image->setColor({1, 0, 0, 1});
  auto& reg = TypeRegistry::instance();
  EXPECT_EQ(reg.of(*t)->field("text")->write(*t), Json("Wave 3"));
  EXPECT_EQ(reg.of(*image)->field("color")->write(*image), Json::array({1.f, 0.f, 0.f, 1.f}));
  const auto* c = root->getComponent<Canvas>();
  EXPECT_EQ(reg.of(*c)->field("sortingOrder")->write(*c), Json(7));
  EXPECT_EQ(reg.of(*t)->field("alignment")->write(*t), Json("MiddleCenter"));
}

}  // namespace
