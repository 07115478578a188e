// What the player sees when the archer is hurt, on the shipped game scene, with
// enemy arrows of the shipped template striking the archer.
#include <gtest/gtest.h>

#include <algorithm>

#include "GameFixture.h"
#include "engine/data/Loader.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/ui/Image.h"
#include "engine/store/PersistentStore.h"
#include "game/match/Uimanager.h"
#include "game/player/Controil.h"
#include "game/player/HurtFeedback.h"

using namespace engine;
using game::Controil;
using game::HurtFeedback;

namespace {

// Each test begins in a running match. Shooting only launches an arrow, so the test must step
// frames before anything is struck.
class Hurt : public testing_support::GameFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(startMatch()); }
  // An enemy arrow of the shipped template flying into the archer's body.
  void shootArcher() {
    SceneObject* arrow = instantiate(templateNamed("EnemyArrow"), Vec3(-1.5f, -1.0f, 0), Quat(1, 0, 0, 0));
    arrow->transform().lookRotation(Vec3(-1, 0, 0), Vec3(0, 1, 0));
    // The collider sits on the arrow's first child and the body on its root. It is switched on
    // here, so the strike does not depend on how the template leaves it.
    arrow->child(0)->getComponent<BoxCollider2D>()->setEnabled(true);
    auto* body = arrow->getComponent<Rigidbody2D>();
    body->setGravityScale(1);
    // At 60 frames a second this is 0.2 units a frame towards negative x, the way the arrow was
    // turned above.
    body->setVelocity(Vec2(-12, 0));
  }
  // The red at the top edge now: the alpha of the layers laid over it (0 when hidden).
  float edgeRed() {
    SceneObject* flash = HurtFeedback::instance->flashRoot();
    // A hidden parent hides the flash too, hence the check through the whole hierarchy.
    if (!flash || !flash->activeInHierarchy()) return 0;
    float a = 0;
    // Only layers whose name begins with "Top" count. Their alphas are added, not blended: 0.1 and
    // 0.08 would read as 0.18.
    for (SceneObject* layer : flash->children())
      if (layer->name().rfind("Top", 0) == 0) a += layer->getComponent<Image>()->color().a;
    return a;
  }
  Camera& camera() { return *Camera::main(); }
};

struct HurtCase {
  const char* what;
  int arrows;     // into the body, 50 hit points each: two are a death
  bool shakeOff;  // the saved setting
};

class Feedback : public Hurt, public ::testing::WithParamInterface<HurtCase> {};

TEST_P(Feedback, FlashAndShakeOfThePictureNeverTheAim) {
  const HurtCase c = GetParam();
  PersistentStore::current().set("ShakeOff", c.shakeOff ? 1 : 0);
  Controil& archer = *Controil::instance;
  const Vec2 pixel(700, 600);  // in the aiming area
  pointerMove(pixel);
  step();
  // Both baselines are read after a frame has run with the pointer in place, so later differences
  // come from the hit alone.
  const Vec3 aimedAt = archer.PointCheck->position();
  const Mat4 view = camera().worldToScreenMatrix();
  EXPECT_EQ(edgeRed(), 0.f) << "nothing before a hit";

  // The last arrow strikes: record the strongest red and shake over the next second.
  for (int i = 0; i < c.arrows - 1; ++i) {
    // One arrow skips this loop. With two, the first lands here and has 1.5 s to pass before
    // anything is recorded.
    shootArcher();
    stepSeconds(1.5f);
  }
  // Read after the earlier arrows, so the drop checked below belongs to the last one.
  const int before = archer.checkDie;
  shootArcher();
  float red = 0, shake = 0;
  bool aimMoved = false, viewMoved = false, pictureMoved = false;
  for (int frame = 0; frame < 60; ++frame) {
    step();
    red = std::max(red, edgeRed());
    shake = std::max(shake, glm::length(camera().shake));
    // Both matrices are for the same screen size. One differing frame is enough to set the flag
    // for good.
    pictureMoved |= camera().drawMatrix(1920, 1080) != camera().worldToScreenMatrix(1920, 1080);
    viewMoved |= camera().worldToScreenMatrix() != view;
    aimMoved |= glm::distance(archer.PointCheck->position(), aimedAt) > 1e-5f;
  }
  // Stops the test on a miss, since with the shake off several later checks would hold without any
  // hit.
  ASSERT_LT(archer.checkDie, before) << "the arrow struck";
  EXPECT_EQ(archer.isdie, c.arrows >= 2);
  EXPECT_GT(red, archer.isdie ? 0.25f : 0.15f) << "the edges flash red";
  // Turning the shake off must not take the red away: the check above holds in all three cases.
  EXPECT_EQ(shake > 0, !c.shakeOff);
  EXPECT_EQ(pictureMoved, !c.shakeOff) << "the drawn picture shakes";
  if (!c.shakeOff) {
    EXPECT_GT(shake, archer.isdie ? 0.1f : 0.03f) << "stronger at the death";
  }
  EXPECT_FALSE(viewMoved) << "the view itself stays";
  EXPECT_FALSE(aimMoved) << "the pointer aims at the same world point throughout";

  // With the 60 recorded frames this makes about two seconds since the shot.
  stepSeconds(1);
  EXPECT_EQ(edgeRed(), 0.f) << "brief";
  EXPECT_EQ(camera().shake, Vec2(0, 0));
}

// Names go by position in the list, so the order must match. A fourth case would also be called
// "ShakeOff", and the framework refuses duplicate names.
INSTANTIATE_TEST_SUITE_P(Hits, Feedback,
                         ::testing::Values(HurtCase{"a body hit", 1, false}, HurtCase{"the death", 2, false},
                                           HurtCase{"a body hit, shake off", 1, true}),
                         [](const auto& info) {
                           return std::string(info.index == 0 ? "BodyHit" : info.index == 1 ? "Death" : "ShakeOff");
                         });

TEST_F(Hurt, TheSettingsSwitchTurnsTheShakeOffAndSavesIt) {
  ASSERT_TRUE(openMenu());
  click("HUD/Menu/MenuButtons/Settings");
  ASSERT_TRUE(find("HUD/SettingPanel/Card/ShakeOn")->activeInHierarchy()) << "on by default";
  // Counted once the panel is open, so that the difference is the click's own save.
  const int saves = PersistentStore::current().saveCount();
  // The button is named for the present state: clicking ShakeOn turns the shake off. The stored
  // value is inverted as well, 1 meaning no shake.
  click("HUD/SettingPanel/Card/ShakeOn");
  EXPECT_EQ(PersistentStore::current().get("ShakeOff"), 1);
  EXPECT_EQ(PersistentStore::current().saveCount(), saves + 1);
  EXPECT_TRUE(find("HUD/SettingPanel/Card/ShakeOff")->activeInHierarchy());
  EXPECT_FALSE(find("HUD/SettingPanel/Card/ShakeOn")->activeInHierarchy());
  click("HUD/SettingPanel/Card/ShakeOff");
  EXPECT_EQ(PersistentStore::current().get("ShakeOff"), 0);
}

}  // namespace
