// The shipped scenes' texts stay inside their panels at every window size the
// program supports: each text is drawn with and without it, and every pixel it
// changes must lie inside its panel (or, for a text with no panel, on screen).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "GameFixture.h"
#include "SoftwareScreen.h"
#include "engine/render/ui/UISystem.h"
#include "engine/store/PersistentStore.h"
#include "game/match/Uimanager.h"

using namespace engine;

namespace {

struct Box {
  int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;  // inclusive pixels, y up
  bool empty() const { return x1 < x0; }
  void add(int x, int y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  bool inside(const Box& o) const { return x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1; }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "(" << b.x0 << ", " << b.y0 << ")-(" << b.x1 << ", " << b.y1 << ")";
}

// The smallest and largest windows, the reference screen, and shapes far from 16:9.
struct WindowSize {
  int w, h;
} const kSizes[] = {{640, 360}, {1280, 720}, {1920, 1080}, {800, 600}, {2560, 1080}, {1080, 1920}};

class TextFit : public testing_support::GameFixture {
 protected:
  // Every pixel that differs between the screen drawn with `object` shown and hidden.
  Box changedBy(SceneObject* object, int w, int h) {
    engine().setScreenSize(w, h);
    testing_support::SoftwareScreen screen(w, h);
    EXPECT_TRUE(screen.ok());
    auto draw = [&] {
      screen.clear();
      engine().system<UISystem>()->drawCanvases(engine(), screen.renderer());
      screen.flush();
      std::vector<uint32_t> px;
      px.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const SDL_Color c = screen.at(x, y);
          px.push_back(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
        }
      return px;
    };
    const bool was = object->activeSelf();
    object->setActive(true);
    const std::vector<uint32_t> shown = draw();
    object->setActive(false);
    const std::vector<uint32_t> hidden = draw();
    object->setActive(was);
    engine().system<UISystem>()->releaseTextures();
    Box b;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (shown[size_t(y) * size_t(w) + size_t(x)] != hidden[size_t(y) * size_t(w) + size_t(x)]) b.add(x, y);
    return b;
  }
};

TEST_F(TextFit, TheConsentThanksStayInItsPanel) {
  ASSERT_EQ(loadScene("scene0"), "");
  step();
  click("Canvas/Policy/Card/Accept");
  SceneObject* message = find("Canvas/Policy/Card/Message");
  SceneObject* card = find("Canvas/Policy/Card");
  for (const WindowSize& s : kSizes) {
    const Box text = changedBy(message, s.w, s.h);
    message->setActive(false);  // the panel's own pixels
    const Box panel = changedBy(card, s.w, s.h);
    message->setActive(true);
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(text.inside(panel)) << s.w << "x" << s.h << ": the text " << text << ", its panel " << panel;
  }
}

TEST_F(TextFit, TheScorePopStaysOnScreenAtItsLargest) {
  ASSERT_TRUE(startMatch());
  game::Uimanager::instance->UpdateScore();
  step(7);  // the counter at its largest
  SceneObject* pop = find("HUD/txtScore/Pop1");
  for (const char* path : {"HUD/txtScore/Pop1", "HUD/txtScore/Pop2", "HUD/txtScore/Pop3"}) {
    pop = find(path);
    for (const WindowSize& s : kSizes) {
      const Box text = changedBy(pop, s.w, s.h);
      ASSERT_FALSE(text.empty()) << path;
      const Box screen{1, 1, s.w - 2, s.h - 2};
      EXPECT_TRUE(text.inside(screen)) << path << " at " << s.w << "x" << s.h << ": " << text;
    }
  }
}

}  // namespace
