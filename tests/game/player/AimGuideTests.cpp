// The aim guide on the shipped game scene: off by default, switched in the
// settings panel, and the arc it shows is the path the arrow then flies.
#include <gtest/gtest.h>

#include <cmath>

#include "GameFixture.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/ui/RectTransform.h"
#include "engine/store/PersistentStore.h"
#include "game/match/Uimanager.h"
#include "game/menus/GameManager.h"
#include "game/player/AimGuide.h"
#include "game/player/Arrow.h"
#include "game/player/Controil.h"

using namespace engine;
using game::AimGuide;
using game::Controil;

namespace {

class Guide : public testing_support::GameFixture {
 protected:
  void send(InputEvent::Kind kind, Vec2 at) {
    input->push(InputEvent::pointer(0, kind, at));
    step();
  }
  // Distance from `p` to the polyline through `path`.
  static float distanceToPath(Vec2 p, const std::vector<Vec2>& path) {
    float best = INFINITY;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
      const Vec2 a = path[i], ab = path[i + 1] - a;
      const float len2 = glm::dot(ab, ab);
      const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
      best = std::min(best, glm::distance(p, a + ab * t));
    }
    return best;
  }
};

TEST_F(Guide, IsOffUntilTheSettingsSwitchTurnsItOnAndSaves) {
  ASSERT_TRUE(startMatch());
  AimGuide* guide = AimGuide::instance;
  ASSERT_NE(guide, nullptr);
  send(InputEvent::Kind::Down, {700, 500});
  send(InputEvent::Kind::Move, {600, 450});
  EXPECT_FALSE(guide->shown()) << "off by default";
  send(InputEvent::Kind::Up, {600, 450});

  // The switch in the settings panel, pressed where it is drawn.
  game::GameManager::instance->settingBtn();
  step();
  SceneObject* on = engine().findByPath("HUD/SettingPanel/Card/AimOff");
  ASSERT_NE(on, nullptr);
  ASSERT_TRUE(on->activeInHierarchy()) << "the switch shows Off";
  const Vec2 at = on->getComponent<RectTransform>()->screenRect().center();
  send(InputEvent::Kind::Down, at);
  send(InputEvent::Kind::Up, at);
  EXPECT_EQ(PersistentStore::current().get("AimGuide"), 1);
  EXPECT_GE(PersistentStore::current().saveCount(), 1);
  EXPECT_TRUE(engine().findByPath("HUD/SettingPanel/Card/AimOn")->activeSelf());
  game::GameManager::instance->backBtn();
  step();

  send(InputEvent::Kind::Down, {700, 500});
  send(InputEvent::Kind::Move, {600, 450});
  EXPECT_TRUE(guide->shown()) << "drawing shows the arc";
  send(InputEvent::Kind::Up, {600, 450});
  step();
  EXPECT_FALSE(guide->shown()) << "and it goes once the arrow is away";
}

TEST_F(Guide, TheArrowFliesTheArcShownInItsReleaseFrame) {
  PersistentStore::current().set("AimGuide", 1);
  ASSERT_TRUE(startMatch());
  AimGuide* guide = AimGuide::instance;
  ASSERT_NE(guide, nullptr);
  struct Drag {
    Vec2 by;  // pixels from the press to the release
  };
  // Short to full draws, aimed up, level and down.
  const Drag drags[] = {{{-20, 0}}, {{-90, -40}}, {{-160, -160}}, {{-250, -60}}, {{-200, 40}}, {{-400, -300}}};
  for (const Drag& d : drags) {
    SCOPED_TRACE(testing::Message() << "drag " << d.by.x << ", " << d.by.y);
    stepSeconds(0.3f);  // a fresh arrow on the string
    const Vec2 press(900, 560);
    send(InputEvent::Kind::Down, press);
    // Drawn halfway, released at the full drag: the release frame's arc is the
    // shot's, not the last drawing frame's.
    send(InputEvent::Kind::Move, press + d.by * 0.5f);
    Controil* archer = Controil::instance;
    ASSERT_NE(archer, nullptr);
    Handle<SceneObject> arrow = archer->arrchy.get();
    send(InputEvent::Kind::Up, press + d.by);
    ASSERT_TRUE(guide->shown()) << "the release frame shows the shot's arc";
    const std::vector<Vec2> arc = guide->path();
    ASSERT_GE(arc.size(), 3u);
    ASSERT_TRUE(arrow);
    int compared = 0;
    for (int frame = 0; frame < 240; ++frame) {
      step();
      if (!arrow) break;
      auto* flight = arrow->getComponent<game::Arrow>();
      if (!flight || !flight->inshot || !arrow->getComponent<Rigidbody2D>()) break;  // its first contact
      const Vec3 p = arrow->transform().position();
      if (static_cast<size_t>(frame + 1) >= arc.size()) break;  // past the arc's end: out of view
      EXPECT_LE(distanceToPath(Vec2(p.x, p.y), arc), 0.1f) << "frame " << frame;
      ++compared;
    }
    EXPECT_GT(compared, 5) << "the arrow flew some way before its first contact";
  }
}

}  // namespace
