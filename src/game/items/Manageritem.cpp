/*
 * Supplies the match with a reusable set of spare objects, kill-all pickups and a timed rain of
 * arrows. The spares are created once, 1 s after the start, and GetAchy hands them out in turn.
 * The HP pickup is not created here: CheckHp switches the one held in Hp back on and has its
 * FlyflowSin restart from the saved place.
 */
#include "game/items/Manageritem.h"

#include "engine/core/Engine.h"
#include "engine/data/Loader.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/items/FlyflowSin.h"
#include "game/player/Arrow.h"
#include "game/player/Controil.h"
#include "game/sound/SoundManager.h"

namespace game {

using engine::Vec2;
using engine::Vec3;

void Manageritem::start() {
  instance = this;
  index = 0;
  invoke("MakeArchy", 1, &Manageritem::MakeArchy);
}

void Manageritem::onDestroy() {
  if (instance == this) instance = nullptr;
}

void Manageritem::MakeArchy() {
  for (int i = 0; i < 10; ++i) archylist.emplace_back(engine::instantiate(achybow));
  for (auto& spare : archylist)
    if (engine::SceneObject* o = spare.get()) o->setActive(false);
}

// Slots are handed out in a circle: with ten, the eleventh call returns slot 0 again, even if that
// object is still in use. A slot whose object is gone yields null, yet index moves on, so the next
// call tries the next slot.
engine::SceneObject* Manageritem::GetAchy() {
  if (archylist.empty()) return nullptr;
  engine::SceneObject* spare = archylist[static_cast<size_t>(index)].get();
  if (spare) spare->setActive(true);
  if (++index == static_cast<int>(archylist.size())) index = 0;
  return spare;
}

void Manageritem::CheckHp(Vec2) {
  Controil* archer = Controil::instance;
  // Both a dead archer (0 or less) and an unhurt one (100) get nothing.
  if (!archer || archer->checkDie < 1 || archer->checkDie > 99) return;
  engine::SceneObject* pickup = Hp.get();
  if (!pickup) return;
  pickup->setActive(true);
  if (auto* flight = pickup->getComponent<FlyflowSin>()) flight->OnEnableHp();
}

void Manageritem::ShowItemKillAll(Vec2 pos) {
  engine::instantiate(killall, Vec3(pos.x, pos.y, 0), engine::Quat(1, 0, 0, 0));
}

engine::Routine Manageritem::ItemArchy() {
  co_await engine::wait(0.7f);
  for (int wave = 0; wave < 4; ++wave) {
    co_await engine::wait(0.5f);
    for (int j = 0; j < 10; ++j) {
      engine::SceneObject* copy = engine::instantiate(archy);
      // A handle rather than the bare pointer, because the arrow may be destroyed during the wait.
      engine::Handle<engine::SceneObject> arrow(copy);
      if (j % 3 == 0)
        if (SoundManager* sounds = SoundManager::Instance) sounds->GetSoundArchiShoot();
      co_await engine::wait(0.01f);
      engine::SceneObject* o = arrow.get();
      if (!o) continue;
      engine::Random& random = engine().random();
      // With p1 at x 2 and p2 at x 8, arrows start between 2 and 8, up to 10 above p2.
      const float x0 = p1 ? p1->position().x : 0, x1 = p2 ? p2->position().x : 0;
      const float y0 = p2 ? p2->position().y : 0;
      const float x = random.range(x0, x1);
      const float y = random.range(y0, y0 + 10);
      o->transform().setPosition(Vec3(x, y, 0));
      engine::Rigidbody2D* body = engine::Rigidbody2D::ensureOn(*o);
      if (auto* flight = o->getComponent<Arrow>()) {
        flight->inshot = true;
        flight->setEnabled(true);
      }
      body->setVelocity(Vec2(4, -7));
      o->setActive(true);
    }
  }
}

void Manageritem::describe(engine::TypeBuilder<Manageritem>& t) {
  t.field("Hp", &Manageritem::Hp)
      .field("killall", &Manageritem::killall)
      .field("archy", &Manageritem::archy)
      .field("p1", &Manageritem::p1)
      .field("p2", &Manageritem::p2)
      .field("achybow", &Manageritem::achybow)
      .field("archylist", &Manageritem::archylist);
  t.state("index", &Manageritem::index);
  t.op("Volley", &Manageritem::startVolley);
}

}  // namespace game
