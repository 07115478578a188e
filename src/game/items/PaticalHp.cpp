/*
 * Flies a healing particle to where the archer stood when it started. The delay routine adds a
 * random drift while update pulls the object towards that point; the two run side by side until
 * the drift's steps run out or Stop clears move. Stop gives the hit points and removes the object.
 */
#include "game/items/PaticalHp.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/ParticleSystem.h"
#include "game/match/Uimanager.h"
#include "game/player/Controil.h"
#include "game/sound/SoundManager.h"

namespace game {

using engine::Vec2;
using engine::Vec3;

void PaticalHp::start() {
  if (SoundManager* sounds = SoundManager::Instance)
    if (engine::AudioSource* chime = sounds->HP.get()) chime->Play();
  if (Controil* archer = Controil::instance) {
    const Vec3 at = archer->object().transform().position();
    taget = Vec2(at.x, at.y);
  }
  startRoutine(delay());
  move = true;
}

engine::Routine PaticalHp::delay() {
  engine::Random& random = engine().random();
  const float xx = random.range(-0.5f, 0.5f);
  const float yy = random.range(-0.5f, 0.5f);
  for (int i = 0;;) {
    co_await engine::wait(0.005f);
    engine::Transform& t = object().transform();
    // At most 0.5 / 3 per step, so 100 steps add up to no more than about 17 units on either axis.
    t.setLocalPosition(t.localPosition() + t.localRotation() * Vec3(xx / 3, yy / 3, 0));
    if (!move) co_return;
    if (++i >= 100) co_return;
  }
}

void PaticalHp::update() {
  if (!move) return;
  engine::Transform& t = object().transform();
  const Vec2 here(t.position().x, t.position().y);
  const Vec2 to = taget - here;
  const float distance = std::sqrt(to.x * to.x + to.y * to.y);
  const float reach = speed * engine().time().deltaTime;
  // Taking the target itself when within reach avoids dividing by a zero distance and lets the
  // exact comparison below succeed.
  const Vec2 next = distance <= reach ? taget : here + to * (reach / distance);
  t.setPosition(Vec3(next.x, next.y, 0));
  if (next.x == taget.x && next.y == taget.y) Stop();
}

void PaticalHp::Stop() {
  if (engine::SceneObject* arrival = object().child(0)) arrival->setActive(true);
  if (auto* emitter = object().getComponent<engine::ParticleSystem>()) object().removeComponent(emitter);
  move = false;
  if (Controil* archer = Controil::instance) {
    archer->checkDie += 50;
    // An archer at 70 would reach 120 and is cut to 100.
    if (archer->checkDie > 100) archer->checkDie = 100;
  }
  if (Uimanager* ui = Uimanager::instance) ui->startBarChange(50);
  engine().destroy(&object(), 2);
}

void PaticalHp::describe(engine::TypeBuilder<PaticalHp>& t) {
  t.field("speed", &PaticalHp::speed);
  t.state("taget", &PaticalHp::taget).state("move", &PaticalHp::move);
}

}  // namespace game
