// Corpses on the shipped game scene: they come to rest and cost nothing until
// something hits them, and they lie in living archers without being shoved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/data/Loader.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/enemies/EnamyShoot.h"
#include "game/match/GameKeys.h"

using namespace engine;
using game::EnamyShoot;

namespace {

class Corpses : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startMatch());
    // The archer's body out of the way, so that the match never ends.
    for (SceneObject* o : engine().allObjects())
      if (o->compareTag(game::tags::playerbody))
        if (auto* c = o->getComponent<Collider2D>()) c->setEnabled(false);
  }
  EnamyShoot* archerAt(Vec3 feet) {
    SceneObject* o = instantiate(templateNamed("EnemyArcher"), feet, Quat(1, 0, 0, 0));
    return o->getComponent<EnamyShoot>();
  }
  // The corpse's parts with a body (the bow and the arrow among them once
  // they are loose).
  static std::vector<Rigidbody2D*> bodies(EnamyShoot& dead) {
    std::vector<Rigidbody2D*> out;
    auto add = [&](SceneObject* o) {
      if (auto* b = o ? o->getComponent<Rigidbody2D>() : nullptr)
        if (std::find(out.begin(), out.end(), b) == out.end()) out.push_back(b);
    };
    add(dead.cung.get());
    add(dead.archy.get());
    for (const auto& entry : dead.AllBody) add(entry.get());
    return out;
  }
  static std::string awake(EnamyShoot& dead) {
    std::string names;
    for (Rigidbody2D* b : bodies(dead))
      if (b->isAwake()) names += " " + b->object().name();
    return names;
  }
  // A player arrow aimed level at a part's centre from 1.5 units to its left.
  SceneObject* shootAt(SceneObject& part) {
    const Vec3 p = part.transform().position();
    SceneObject* o = instantiate(templateNamed("Arrow"), p - Vec3(1.5f, -0.02f, 0), Quat(1, 0, 0, 0));
    o->transform().lookRotation(Vec3(1, 0, 0), Vec3(0, 1, 0));
    Rigidbody2D* body = Rigidbody2D::ensureOn(*o);
    body->setGravityScale(0);
    body->setVelocity({30, 0});
    return o;
  }
};

// A corpse fallen to the ground rests before it falls apart and again before
// its parts drop; a hit wakes the part it strikes, and the arrow sticks in it.
TEST_F(Corpses, ACorpseRestsUntilAnArrowHitsIt) {
  EnamyShoot* dead = archerAt(Vec3(1, -2.2f, 0));
  step();
  dead->OnDie();
  stepSeconds(3.1f);
  EXPECT_EQ(awake(*dead), "") << "every part asleep before the corpse falls apart";
  stepSeconds(3.8f);
  EXPECT_EQ(awake(*dead), "") << "and again before its parts drop";

  SceneObject* torso = dead->object().findChild("Torso");
  ASSERT_NE(torso, nullptr);
  const Vec3 before = torso->transform().position();
  dead->checkdie = 2;  // the hit knocks the part
  SceneObject* shot = shootAt(*torso);
  stepSeconds(0.1f);
  EXPECT_EQ(shot->parent(), torso) << "the arrow sticks in the sleeping part";
  EXPECT_EQ(dead->checkdie, 3);
  EXPECT_TRUE(torso->getComponent<Rigidbody2D>()->isAwake()) << "and wakes it";
  EXPECT_GT(glm::distance(torso->transform().position(), before), 0.05f) << "the part is knocked";
}

// A new archer on the point where a corpse lies: its animated parts neither
// shove the corpse nor keep it awake.
TEST_F(Corpses, ACorpseLyingInALivingArcherIsNotShoved) {
  const Vec3 point(1, -2.2f, 0);
  EnamyShoot* dead = archerAt(point);
  step();
  dead->OnDie();
  EnamyShoot* living = archerAt(point);
  stepSeconds(3.0f);
  EXPECT_FALSE(living->isdie);
  EXPECT_EQ(awake(*dead), "") << "the corpse rests in the living archer";
  for (Rigidbody2D* b : bodies(*dead))
    EXPECT_LT(std::fabs(b->object().transform().position().x - point.x), 1.5f) << b->object().name() << " was not thrown";
}

}  // namespace
