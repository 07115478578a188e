#pragma once
#include <vector>

#include "engine/core/Singleton.h"
#include "engine/data/Fields.h"

namespace game {

// The spawner of enemy archers: from 10 s after the start it wakes on a period
// that shortens with the score and, while the match runs and the cap allows,
// puts an archer on a random free spawn point. Every tenth brings a runner.
class ManagerEnamy : public engine::Component {
  QUIVER_COMPONENT(ManagerEnamy)
 public:
  static inline engine::Singleton<ManagerEnamy> instance;

  engine::TemplateRef enamy;
  float timeDelay = 2;
  int enamySceen = 4;
  std::vector<engine::TransformRef> tranformEnamy;
  std::vector<engine::Handle<engine::SceneObject>> enamyOnSceen;
  engine::TemplateRef enamyMove;
  engine::TransformRef enamyMovePosition;
  // How many enemy arrows stuck in the ground, the walls and the ground pieces
  // stay in the field; beyond that the oldest is removed.
  int keepStuckArrows = 40;

  void start() override;
  void onDestroy() override;
  void OnRePlay();

  // A dead archer gives its point back and leaves the living list. A point is
  // free or held by one archer: one that is unset or already free is not added.
  void releasePoint(const engine::TransformRef& point, const engine::SceneObject& archer);
  // An enemy arrow has stuck in the ground, a wall or a ground piece: it joins
  // the kept ones, and the oldest goes when more than keepStuckArrows are kept.
  void arrowStuck(engine::SceneObject& arrowRoot);

  // The wait before the next wake at this score: timeDelay - score / 20, at least 1 s.
  float periodAt(int score) const;

  static void describe(engine::TypeBuilder<ManagerEnamy>& t);

 private:
  void GetArChyPositon();
  void MakeEnamy();
  void spawnRunner();

  int check = 0;
  std::vector<engine::Handle<engine::SceneObject>> stuckArrows;  // oldest first
  bool warnedNoRunner = false;
};

}  // namespace game
