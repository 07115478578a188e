/*
 * Keeps the field stocked with enemies through a wake that reschedules itself: a MakeEnamy run may
 * place one archer and then books the next run. A spawn point leaves tranformEnamy when an archer
 * takes it and returns through releasePoint, which also drops the archer from enamyOnSceen and so
 * makes room under the limit. Arrows that have stuck are kept in a separate queue. OnRePlay
 * rebuilds the point list from the child objects for a new match.
 */
#include "game/enemies/ManagerEnamy.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Loader.h"
#include "game/enemies/EnamyShoot.h"
#include "game/match/Uimanager.h"

namespace game {

void ManagerEnamy::start() {
  engine::Log::info("dfđfg");
  instance = this;
  GetArChyPositon();
  invoke("MakeEnamy", 10, &ManagerEnamy::MakeEnamy);
}

void ManagerEnamy::onDestroy() {
  if (instance == this) instance = nullptr;
}

void ManagerEnamy::GetArChyPositon() {
  for (engine::SceneObject* child : object().children()) tranformEnamy.emplace_back(child);
}

// At timeDelay 2, score 10 gives 2 - 0.5 = 1.5 s; from score 20 on the floor of 1 s holds.
float ManagerEnamy::periodAt(int score) const {
  return std::max(1.f, timeDelay + static_cast<float>(score) / -20.f);
}

void ManagerEnamy::MakeEnamy() {
  Uimanager* ui = Uimanager::instance;
  const float period = periodAt(ui ? ui->score : 0);
  const bool playing = ui && ui->isPlay;
  // The size is compared before the new archer joins, and equality passes, so enamySceen 4 lets a
  // fifth one in.
  if (playing && static_cast<int>(enamyOnSceen.size()) <= enamySceen) {
    // Points that no longer exist are drawn again; with none left the wake only waits.
    const bool anyPoint =
        std::any_of(tranformEnamy.begin(), tranformEnamy.end(), [](const engine::TransformRef& p) { return bool(p); });
    if (anyPoint) {
      engine::Random& random = engine().random();
      // The redraw loop below ends only because anyPoint has proved that at least one entry is
      // live.
      int i = random.range(0, static_cast<int>(tranformEnamy.size()));
      while (!tranformEnamy[static_cast<size_t>(i)]) i = random.range(0, static_cast<int>(tranformEnamy.size()));
      // A copy, since the erase below shifts the entries of the list.
      const engine::TransformRef point = tranformEnamy[static_cast<size_t>(i)];
      engine::SceneObject* archer = engine::instantiate(enamy, point->position(), engine::Quat(1, 0, 0, 0));
      if (archer) {
        if (auto* shooter = archer->getComponent<EnamyShoot>()) shooter->instantiatePositon = point;
        auto it = std::find_if(tranformEnamy.begin(), tranformEnamy.end(),
                               [&](const engine::TransformRef& p) { return p.get() == point.get(); });
        if (it != tranformEnamy.end()) tranformEnamy.erase(it);
        enamyOnSceen.emplace_back(archer);
        // Only archers really created count, so the 10th, the 20th and so on bring a runner.
        if (++check % 10 == 0) spawnRunner();
      }
    }
  }
  invoke("MakeEnamy", period, &ManagerEnamy::MakeEnamy);
}

void ManagerEnamy::spawnRunner() {
  engine::Transform* at = enamyMovePosition.get();
  if (!enamyMove || !at) {
    if (!warnedNoRunner)
      engine::Log::warning("ManagerEnamy on " + object().path() + ": no runner template or place; archers come alone");
    warnedNoRunner = true;
    return;
  }
  if (engine::SceneObject* runner = engine::instantiate(enamyMove, at->position(), engine::Quat(1, 0, 0, 0)))
    runner->transform().setEulerAngles(engine::Vec3(0, -20, 0));
}

// The two halves work independently: an archer without a valid point still leaves enamyOnSceen.
void ManagerEnamy::releasePoint(const engine::TransformRef& point, const engine::SceneObject& archer) {
  auto freeAlready = [&] {
    return std::any_of(tranformEnamy.begin(), tranformEnamy.end(),
                       [&](const engine::TransformRef& p) { return p.get() == point.get(); });
  };
  if (point && !freeAlready()) tranformEnamy.push_back(point);
  auto it = std::find_if(enamyOnSceen.begin(), enamyOnSceen.end(),
                         [&](const engine::Handle<engine::SceneObject>& o) { return o.get() == &archer; });
  if (it != enamyOnSceen.end()) enamyOnSceen.erase(it);
}

void ManagerEnamy::arrowStuck(engine::SceneObject& arrowRoot) {
  std::erase_if(stuckArrows, [](const engine::Handle<engine::SceneObject>& o) { return !o; });
  for (const auto& kept : stuckArrows)
    if (kept.get() == &arrowRoot) return;
  stuckArrows.emplace_back(&arrowRoot);
  // A negative setting becomes 0 before the cast, which would otherwise turn it into a huge size;
  // at 0 even the new arrow goes.
  const size_t keep = static_cast<size_t>(std::max(0, keepStuckArrows));
  while (stuckArrows.size() > keep) {
    if (engine::SceneObject* oldest = stuckArrows.front().get()) engine().destroy(oldest);
    stuckArrows.erase(stuckArrows.begin());
  }
}

void ManagerEnamy::OnRePlay() {
  // GetArChyPositon appends, so without the clear the points still free would be listed twice.
  tranformEnamy.clear();
  enamyOnSceen.clear();
  check = 0;
  GetArChyPositon();
}

void ManagerEnamy::describe(engine::TypeBuilder<ManagerEnamy>& t) {
  t.field("enamy", &ManagerEnamy::enamy)
      .field("timeDelay", &ManagerEnamy::timeDelay)
      .field("enamySceen", &ManagerEnamy::enamySceen).range(0, 10000)
      .field("tranformEnamy", &ManagerEnamy::tranformEnamy)
      .field("enamyOnSceen", &ManagerEnamy::enamyOnSceen)
      .field("enamyMove", &ManagerEnamy::enamyMove)
      .field("enamyMovePosition", &ManagerEnamy::enamyMovePosition)
      .field("keepStuckArrows", &ManagerEnamy::keepStuckArrows).range(0, 10000);
  t.state("check", &ManagerEnamy::check);
  t.op("OnRePlay", &ManagerEnamy::OnRePlay);
}

}  // namespace game
