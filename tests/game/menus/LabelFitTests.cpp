// Every label of every panel the game shows stays inside its box at the window
// sizes the program supports: each label is drawn with and without it, and the
// pixels it changes must lie inside the face of the button or panel it sits on
// (clear of its outline, with a little air), and across within its own rect.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <sstream>
#include <vector>

#include "GameFixture.h"
#include "SoftwareScreen.h"
#include "engine/platform/Ads.h"
#include "engine/render/ui/Image.h"
#include "engine/render/ui/RectTransform.h"
#include "engine/render/ui/Text.h"
#include "engine/render/ui/UISystem.h"
#include "game/match/Uimanager.h"

using namespace engine;

namespace {

struct LabelBox {
  int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;  // inclusive pixels, y up
  bool empty() const { return x1 < x0; }
};

std::ostream& operator<<(std::ostream& os, const LabelBox& b) {
  return os << "(" << b.x0 << ", " << b.y0 << ")-(" << b.x1 << ", " << b.y1 << ")";
}

struct LabelWindow {
  int w, h;
} const kLabelWindows[] = {{640, 360}, {1280, 720}, {1920, 1080}, {1080, 1920}};

// Space kept between a label and its face's edge (or outline), in reference pixels.
constexpr float kAir = 4;

class LabelFit : public testing_support::GameFixture {
 protected:
  // The screen as the UI draws it inside `clip`, one row of raw pixels after another.
  std::vector<uint8_t> draw(testing_support::SoftwareScreen& screen, const SDL_Rect& clip) {
    SDL_RenderSetClipRect(screen.renderer(), nullptr);
    screen.clear();
    SDL_RenderSetClipRect(screen.renderer(), &clip);
    engine().system<UISystem>()->drawCanvases(engine(), screen.renderer());
    screen.flush();
    const SDL_Surface* s = screen.surface();
    const auto* p = static_cast<const uint8_t*>(s->pixels);
    return std::vector<uint8_t>(p, p + static_cast<size_t>(s->pitch) * static_cast<size_t>(s->h));
  }

  // The pixels a label changes, with its panel shown, looked for inside `clip`
  // (top-down rows, as SDL clips).
  LabelBox inkOf(SceneObject& label, testing_support::SoftwareScreen& screen, const SDL_Rect& clip,
            std::vector<int>* rows = nullptr) {
    // Its panel shown, and nothing drawn after it at any level (the other shop
    // page, the mark that covers a button) over it.
    std::vector<std::pair<SceneObject*, bool>> shown;
    for (SceneObject* o = &label; o; o = o->parent()) {
      shown.emplace_back(o, o->activeSelf());
      o->setActive(true);
      if (SceneObject* parent = o->parent()) {
        const size_t n = parent->childCount();
        bool after = false;
        for (size_t i = 0; i < n; ++i) {
          SceneObject* sibling = parent->child(i);
          if (after && sibling->activeSelf()) {
            shown.emplace_back(sibling, true);
            sibling->setActive(false);
          }
          after = after || sibling == o;
        }
      }
    }
    Text* text = label.getComponent<Text>();
    const std::vector<uint8_t> with = draw(screen, clip);
    text->setEnabled(false);  // the text only, not what sits under it (a coin beside the cash)
    const std::vector<uint8_t> without = draw(screen, clip);
    text->setEnabled(true);
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) it->first->setActive(it->second);
    const SDL_Surface* s = screen.surface();
    LabelBox b;
    for (int row = clip.y; row < clip.y + clip.h; ++row) {
      const size_t at = static_cast<size_t>(row) * static_cast<size_t>(s->pitch) + static_cast<size_t>(clip.x) * 4;
      if (std::memcmp(&with[at], &without[at], static_cast<size_t>(clip.w) * 4) == 0) continue;
      const int y = s->h - 1 - row;
      if (rows) rows->push_back(y);
      b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
      for (int x = 0; x < clip.w; ++x)
        if (std::memcmp(&with[at + size_t(x) * 4], &without[at + size_t(x) * 4], 4) != 0)
          b.x0 = std::min(b.x0, clip.x + x), b.x1 = std::max(b.x1, clip.x + x);
    }
    return b;
  }

  static LabelBox pixelsOf(const UiRect& r, float inset) {
    return LabelBox{static_cast<int>(std::ceil(r.x + inset)), static_cast<int>(std::ceil(r.y + inset)),
               static_cast<int>(std::floor(r.x + r.w - inset)) - 1, static_cast<int>(std::floor(r.y + r.h - inset)) - 1};
  }

  // Checks labels at every size; a message per fault.
  void check(const std::vector<SceneObject*>& labels, std::vector<std::string>& faults) {
    for (const LabelWindow& size : kLabelWindows) {
      engine().setScreenSize(size.w, size.h);
      testing_support::SoftwareScreen screen(size.w, size.h);
      ASSERT_TRUE(screen.ok());
      const float scale = std::min(size.w / 1920.f, size.h / 1080.f);
      for (SceneObject* label : labels) {
        // The face it sits on: its own object's or the nearest ancestor's image.
        LabelBox face{0, 0, size.w - 1, size.h - 1};
        std::string faceName = "the screen";
        for (SceneObject* o = label; o; o = o->parent()) {
          const Image* image = o->getComponent<Image>();
          if (!image || image->color().a == 0) continue;
          const std::optional<UiLayout> layout = uiLayoutOf(*o);
          if (!layout) break;
          face = pixelsOf(layout->screenRect(), (image->outlineWidth + kAir) * scale);
          faceName = o->path();
          break;
        }
        // Only around the face is looked at: what leaves it shows in the margin.
        constexpr int kMargin = 24;
        const int x0 = std::max(0, face.x0 - kMargin), x1 = std::min(size.w - 1, face.x1 + kMargin);
        const int y0 = std::max(0, face.y0 - kMargin), y1 = std::min(size.h - 1, face.y1 + kMargin);
        const SDL_Rect clip{x0, size.h - 1 - y1, x1 - x0 + 1, y1 - y0 + 1};
        const LabelBox ink = inkOf(*label, screen, clip);
        if (ink.empty()) continue;  // an empty text
        const std::optional<UiLayout> own = uiLayoutOf(*label);
        const LabelBox rect = own ? pixelsOf(own->screenRect(), 0) : face;
        std::ostringstream why;
        if (ink.x0 < face.x0 || ink.x1 > face.x1 || ink.y0 < face.y0 || ink.y1 > face.y1)
          why << "outside " << faceName << " " << face;
        else if (ink.x0 < rect.x0 - 1 || ink.x1 > rect.x1 + 1)
          why << "wider than its rect " << rect;
        if (!why.str().empty()) {
          std::ostringstream f;
          f << label->path() << " \"" << label->getComponent<Text>()->text() << "\" at " << size.w << "x" << size.h
            << ": drawn " << ink << ", " << why.str();
          faults.push_back(f.str());
        }
      }
      engine().system<UISystem>()->releaseTextures();  // they belong to this screen's renderer
    }
  }

  // Every label in the scene now (shown or not).
  void checkAll(std::vector<std::string>& faults) {
    std::vector<SceneObject*> labels;
    engine().forEachObject([&](SceneObject& o) {
      if (o.getComponent<Text>()) labels.push_back(&o);
    });
    check(labels, faults);
  }

  // The labels of an advertisement card that is up.
  void checkCard(Component* service, std::vector<std::string>& faults) {
    ASSERT_NE(service, nullptr);
    SceneObject* card = service->object().findChild("AdCard");
    ASSERT_TRUE(card && card->activeInHierarchy()) << service->object().path();
    std::vector<SceneObject*> labels;
    engine().forEachObject([&](SceneObject& o) {
      if (!o.getComponent<Text>()) return;
      for (SceneObject* p = &o; p; p = p->parent())
        if (p == card) return labels.push_back(&o);
    });
    check(labels, faults);
  }

  static std::string list(const std::vector<std::string>& faults) {
    std::string s;
    for (const std::string& f : faults) s += "\n  " + f;
    return s;
  }
};

TEST_F(LabelFit, TheConsentScreensLabelsStayInTheirBoxes) {
  ASSERT_EQ(loadScene("scene0"), "");
  step();
  std::vector<std::string> faults;
  checkAll(faults);
  EXPECT_TRUE(faults.empty()) << list(faults);
}

// The consent asks its question as one paragraph: the lines break where the
// box is full, in two lines, not by hand with an orphan after.
TEST_F(LabelFit, TheConsentQuestionWrapsIntoTwoLines) {
  ASSERT_EQ(loadScene("scene0"), "");
  step();
  SceneObject* message = find("Canvas/Policy/Card/Message");
  for (const LabelWindow& size : kLabelWindows) {
    engine().setScreenSize(size.w, size.h);
    testing_support::SoftwareScreen screen(size.w, size.h);
    std::vector<int> rows;
    inkOf(*message, screen, SDL_Rect{0, 0, size.w, size.h}, &rows);
    engine().system<UISystem>()->releaseTextures();
    int lines = rows.empty() ? 0 : 1;
    for (size_t i = 1; i < rows.size(); ++i) lines += rows[i] < rows[i - 1] - 1;  // a blank row between
    EXPECT_EQ(lines, 2) << size.w << "x" << size.h;
  }
}

// The game scene's panels, one test each (they are checked in parallel); the
// last case takes every label of the scene that none of the others holds.
const char* const kPanels[] = {"Overlay/PausePanel", "HUD/Menu", "HUD/SettingPanel", "HUD/ShopPanel",
                               "HUD/LeaderboardPanel", "HUD/Hint", "HUD/PaneLost", ""};

class GameSceneLabelFit : public LabelFit, public testing::WithParamInterface<const char*> {};

TEST_P(GameSceneLabelFit, LabelsStayInTheirBoxes) {
  ASSERT_TRUE(openMenu());
  const std::string root = GetParam();
  auto under = [](const std::string& path, const std::string& panel) { return path.rfind(panel + "/", 0) == 0; };
  std::vector<SceneObject*> labels;
  engine().forEachObject([&](SceneObject& o) {
    if (!o.getComponent<Text>()) return;
    const std::string path = o.path();
    if (!root.empty()) {
      if (under(path, root)) labels.push_back(&o);
      return;
    }
    for (const char* panel : kPanels)
      if (*panel && under(path, panel)) return;
    labels.push_back(&o);
  });
  ASSERT_FALSE(labels.empty());
  std::vector<std::string> faults;
  check(labels, faults);
  EXPECT_TRUE(faults.empty()) << list(faults);
}

INSTANTIATE_TEST_SUITE_P(Panels, GameSceneLabelFit, testing::ValuesIn(kPanels),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           if (name.empty()) return std::string("EverythingElse");
                           name = name.substr(name.find('/') + 1);
                           return name;
                         });

TEST_F(LabelFit, TheAdvertisementCardsLabelsStayInTheirBoxes) {
  ASSERT_TRUE(openMenu());
  std::vector<std::string> faults;
  stepSeconds(1.2f);  // the start video
  checkCard(RewardedVideoService::current(), faults);
  stepSeconds(7);  // at its end
  checkCard(RewardedVideoService::current(), faults);
  ASSERT_TRUE(closeAds(8));
  click("HUD/Menu/btnStart");  // a match, and the interstitial at its start if one is loaded
  step();
  if (adCardUp()) checkCard(PreloadingInterstitialService::current(), faults);
  ASSERT_TRUE(closeAds(8));
  stepSeconds(1);
  ASSERT_TRUE(game::Uimanager::instance->isPlay);
  click("HUD/btnPause");  // the interstitial of the pause
  step();
  checkCard(LocationInterstitialService::current(), faults);
  EXPECT_TRUE(faults.empty()) << list(faults);
}

}  // namespace
