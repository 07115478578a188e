/*
 * Moves a runner along its own x axis until it reaches the archer's position, holds it there for a
 * while and then lets it run on. Ondie scores the kill, drops the weapon and hands over to
 * OnDestroi for the fall and removal.
 */
#include "game/enemies/Enmayrun.h"

#include "engine/core/Engine.h"
#include "engine/physics/FreeFallBody.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/FieldLimits.h"
#include "game/Knockback.h"
#include "game/items/Manageritem.h"
#include "game/match/GameKeys.h"
#include "game/match/Uimanager.h"
#include "game/player/Controil.h"

namespace game {

using engine::Vec3;

void Enmayrun::start() {
  checkdie = 0;
  // Read once, so the stopping place does not follow an archer that moves later; with no archer it
  // stays at 0.
  if (Controil* archer = Controil::instance) taget = archer->object().transform().position().x;
}

void Enmayrun::update() {
  engine::Transform& t = object().transform();
  const float dt = engine().time().deltaTime;
  // With the archer at -8 the runner halts from x = -7.9 on. Nothing here sets call again, so it
  // halts once.
  if (t.position().x <= taget + 0.1f && call) {
    time += dt;
    if (time >= 4) call = false;
    return;
  }
  t.setPosition(t.position() + t.rotation() * Vec3(speed * dt, 0, 0));
}

void Enmayrun::Ondie() {
  if (!isdie) {
    isdie = true;
    if (Uimanager* ui = Uimanager::instance) ui->UpdateScore();
    if (engine::SceneObject* weapon = ax.get()) {
      engine::Rigidbody2D::ensureOn(*weapon);
      weapon->setParent(nullptr, true);
      FieldLimits::fallBehindGround(*weapon);
    }
    invoke("OnDestroi", 0.1f, &Enmayrun::OnDestroi);
  }
  // update keeps running on a dead runner, so the zero speed is what ends its charge.
  speed = 0;
}

void Enmayrun::OnDestroi() {
  object().addComponent<engine::FreeFallBody>();
  FieldLimits::fallBehindGround(object());
  engine().destroy(&object(), 2);
}

void Enmayrun::describe(engine::TypeBuilder<Enmayrun>& t) {
  t.field("speed", &Enmayrun::speed)
      .field("hPmax", &Enmayrun::hPmax).range(0, 1000000)
      .field("amin", &Enmayrun::amin)
      .field("ax", &Enmayrun::ax)
      .field("checkdie", &Enmayrun::checkdie).range(0, 1000000);
  t.state("focere", &Enmayrun::focere)
      .state("focereposition", &Enmayrun::focereposition)
      .state("isdie", &Enmayrun::isdie)
      .state("taget", &Enmayrun::taget)
      .state("call", &Enmayrun::call)
      .state("time", &Enmayrun::time);
  t.op("Ondie", &Enmayrun::Ondie);
}

}  // namespace game
