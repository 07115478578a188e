/*
 * Moves a pickup along its right-hand direction and adds a sine sway across it. pos holds the
 * point on the path without the sway, and update derives the shown position from it every frame.
 * The place saved in awake lets OnEnableHp send the same object off again, so OnEnablePaticcal
 * only hides it, while OnDestroyOb ends it for good.
 */
#include "game/items/FlyflowSin.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/data/Loader.h"
#include "game/match/GameKeys.h"

namespace game {

using engine::Vec3;

void FlyflowSin::awake() { ptvate = object().transform().position(); }

void FlyflowSin::start() {
  pos = object().transform().position();
  axis = object().transform().up();
  if (object().compareTag(tags::hp)) object().setActive(false);
}

void FlyflowSin::update() {
  engine::Transform& t = object().transform();
  const Vec3 right = t.right();
  pos += right * engine().time().deltaTime * MoveSpeed;
  // The sine takes radians, so at frequency 20 a full sway lasts 2 pi / 20, about 0.31 s.
  const float phase = static_cast<float>(engine().time().time) * frequency;
  t.setPosition(pos + axis * std::sin(phase) * magnitude);
  // Far on the left the pickup is shown a field's width further along its way.
  if (t.position().x < -5) t.setPosition(t.position() + right * 30.f);
}

void FlyflowSin::OnEnableHp() {
  object().transform().setPosition(ptvate);
  pos = object().transform().position();
}

void FlyflowSin::OnEnablePaticcal() {
  engine::instantiate(hpPaticcal, object().transform().position(), engine::Quat(1, 0, 0, 0));
  object().setActive(false);
}

void FlyflowSin::OnDestroyOb() {
  // Only the first call acts; later ones find xx above 0.
  if (xx++ != 0) return;
  if (engine::SceneObject* effect = object().child(2)) {
    effect->setActive(true);
    // Detached so that the effect outlives the pickup, which goes 0.1 s later.
    effect->setParent(nullptr, true);
  }
  engine().destroy(&object(), 0.1f);
}

void FlyflowSin::describe(engine::TypeBuilder<FlyflowSin>& t) {
  t.field("hpPaticcal", &FlyflowSin::hpPaticcal)
      .field("MoveSpeed", &FlyflowSin::MoveSpeed)
      .field("TimeDeath", &FlyflowSin::TimeDeath)
      .field("frequency", &FlyflowSin::frequency)
      .field("magnitude", &FlyflowSin::magnitude)
      .field("TypeLoaiDan", &FlyflowSin::TypeLoaiDan)
      .field("ptvate", &FlyflowSin::ptvate)
      .field("showpaticcalaa", &FlyflowSin::showpaticcalaa);
  t.state("axis", &FlyflowSin::axis).state("pos", &FlyflowSin::pos).state("xx", &FlyflowSin::xx);
  t.op("OnEnableHp", &FlyflowSin::OnEnableHp)
      .op("OnEnablePaticcal", &FlyflowSin::OnEnablePaticcal)
      .op("OnDestroyOb", &FlyflowSin::OnDestroyOb);
}

}  // namespace game
