// The enemy spawn layout of the shipped game scene: every enemy archer's draw
// stays clear of what would stick its arrow before it flies.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "GameFixture.h"
#include "engine/data/Loader.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/enemies/BallLauncher.h"
#include "game/enemies/EnamyShoot.h"
#include "game/enemies/ManagerEnamy.h"
#include "game/match/GameKeys.h"
#include "game/match/Uimanager.h"
#include "game/player/Controil.h"

using namespace engine;
using game::EnamyShoot;
using game::ManagerEnamy;

namespace {

class Layout : public testing_support::GameFixture, public ::testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override {
    engine().random().seed(GetParam());
    ASSERT_TRUE(startMatch());
    // The archer's body out of the way, so that the match never ends.
    for (SceneObject* o : engine().allObjects())
      if (o->compareTag(game::tags::playerbody))
        if (auto* c = o->getComponent<Collider2D>()) c->setEnabled(false);
  }
  // Every spawn point taken at once, as the spawner takes them.
  void fillEveryPoint() {
    ManagerEnamy& spawner = *ManagerEnamy::instance;
    for (const TransformRef& point : spawner.tranformEnamy) {
      SceneObject* o = instantiate(spawner.enamy, point->position(), Quat(1, 0, 0, 0));
      o->getComponent<EnamyShoot>()->instantiatePositon = point;
      spawner.enamyOnSceen.emplace_back(o);
    }
    spawner.tranformEnamy.clear();
  }
  // The living archers, as the spawner lists them.
  std::vector<EnamyShoot*> living() {
    std::vector<EnamyShoot*> out;
    for (const auto& o : ManagerEnamy::instance->enamyOnSceen)
      if (SceneObject* archer = o.get())
        if (auto* s = archer->getComponent<EnamyShoot>(); s && !s->isdie) out.push_back(s);
    return out;
  }
  // A player arrow at the archer's head: it dies and its ground piece falls,
  // and the spawner puts the next archer on that point.
  void killOne(int which) {
    std::vector<EnamyShoot*> all = living();
    if (all.empty()) return;
    SceneObject* head = all[static_cast<size_t>(which) % all.size()]->object().findChild("Figure")->findChild("H");
    const Vec3 p = head->transform().position();
    SceneObject* arrow = instantiate(templateNamed("Arrow"), p - Vec3(1.5f, -0.05f, 0), Quat(1, 0, 0, 0));
    arrow->transform().lookRotation(Vec3(1, 0, 0), Vec3(0, 1, 0));
    Rigidbody2D* body = Rigidbody2D::ensureOn(*arrow);
    body->setGravityScale(0);
    body->setVelocity({30, 0});
  }
};

// Two minutes with all six points held, archers dying now and then (their
// ground pieces falling, new archers on their points): every arrow an enemy
// releases leaves its bow in flight, with its body.
TEST_P(Layout, EveryReleaseFlies) {
  fillEveryPoint();
  setFrameTime(2.f / 60.f);
  std::set<uint64_t> seen;
  const int scoreBefore = game::Uimanager::instance->score;
  int releases = 0, stuck = 0, shots = 0;
  for (int frame = 0; frame < 30 * 120; ++frame) {
    if (frame % (30 * 12) == 30 * 6) killOne(shots++);
    step();
    for (EnamyShoot* s : living()) {
      SceneObject* arrow = s->archy.get();
      if (!arrow || arrow->parent() || !seen.insert(arrow->id()).second) continue;
      ++releases;
      auto* launcher = arrow->getComponent<game::BallLauncher>();
      const bool flies = arrow->getComponent<Rigidbody2D>() && launcher && launcher->inshow;
      if (!flies && ++stuck <= 3) {
        ADD_FAILURE() << "an arrow of the archer at " << s->object().transform().position().x << ", "
                      << s->object().transform().position().y << " stuck before it flew" << [&] {
                           std::string near;
                           const Vec3 a = arrow->child(0)->transform().position();
                           for (SceneObject* o : engine().allObjects())
                             if (o->compareTag("tuong") && glm::distance(o->transform().position(), a) < 2.5f)
                               near += " " + o->path() + "@" + std::to_string(o->transform().position().x) + "," +
                                       std::to_string(o->transform().position().y) + " rot " +
                                       std::to_string(o->transform().eulerAngles().z);
                           return " tip " + std::to_string(a.x) + "," + std::to_string(a.y) + near;
                         }();
      }
    }
  }
  EXPECT_GT(releases, 150);
  EXPECT_EQ(stuck, 0) << "of " << releases;
  EXPECT_GE(game::Uimanager::instance->score - scoreBefore, shots) << "every shot at a head kills its archer";
}

INSTANTIATE_TEST_SUITE_P(Seeds, Layout, ::testing::Values(1u, 2u, 3u));

}  // namespace
