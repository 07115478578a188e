/*
 * Predicts an arrow's flight and draws it as a row of short strokes. start builds the strokes
 * once, hidden; show then steps the flight into path_ and places and switches the strokes along
 * it, and hide switches them off. shown_ records whether a stroke is on, and the saved key
 * AimGuide, read afresh through enabled, decides whether show draws at all.
 */
#include "game/player/AimGuide.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/store/PersistentStore.h"
#include "game/match/GameKeys.h"

namespace game {

using engine::Vec2;
using engine::Vec3;

void AimGuide::describe(engine::TypeBuilder<AimGuide>& t) {
  t.field("groundHeight", &AimGuide::groundHeight)
      .field("stepsPerDot", &AimGuide::stepsPerDot).range(1, 100)
      .field("maxDots", &AimGuide::maxDots).range(0, 1000)
      .field("dotSize", &AimGuide::dotSize)
      .field("color", &AimGuide::color)
      .field("switchOn", &AimGuide::switchOn)
      .field("switchOff", &AimGuide::switchOff)
      .op("SwitchAimGuide", &AimGuide::SwitchAimGuide);
}

// Any stored value other than 1 counts as off.
bool AimGuide::enabled() { return engine::PersistentStore::current().get(keys::AimGuide) == 1; }

void AimGuide::awake() { instance = this; }

void AimGuide::onDestroy() {
  if (instance == this) instance = nullptr;
}

void AimGuide::start() {
  // The dots: short strokes under this object, drawn over the field.
  for (int i = 0; i < maxDots; ++i) {
    engine::SceneObject* dot = engine().createObject("Dot" + std::to_string(i + 1), &object());
    auto* line = dot->addComponent<engine::LineRenderer>();
    line->setWidth(dotSize);
    line->setColor(color);
    line->sortingLayer = 5;
    line->setPositionCount(2);
    dot->setActive(false);
    dots_.emplace_back(dot);
  }
  showSwitch();
}

void AimGuide::show(Vec3 from, Vec2 velocity) {
  if (!enabled()) {
    hide();
    return;
  }
  engine::Engine& e = engine();
  const engine::PhysicsSystem* physics = e.system<engine::PhysicsSystem>();
  // Without a physics system the arc is still drawn, with 60 steps a second and a gravity of 9.81
  // downwards.
  const float dt = physics ? physics->fixedStep() : 1.f / 60.f;
  const Vec2 g = physics ? physics->gravity() : Vec2(0, -9.81f);
  const engine::Camera* camera = engine::Camera::main(e);
  auto inView = [&](Vec2 p) {
    // With no main camera every point counts as in view, leaving the ground and the step limit to
    // end the arc.
    if (!camera) return true;
    const Vec2 px = camera->worldToScreen(Vec3(p, from.z));
    return px.x >= 0 && px.y >= 0 && px.x <= static_cast<float>(e.screenWidth()) &&
           px.y <= static_cast<float>(e.screenHeight());
  };
  // As the physics steps a body: the velocity takes the step's gravity, then
  // the position the new velocity.
  path_.clear();
  Vec2 p(from.x, from.y), v = velocity;
  path_.push_back(p);
  // Bounds the work when the arc meets neither the ground nor the screen's edge: 3 steps per dot
  // and 40 dots give at most 120 steps.
  const int maxSteps = stepsPerDot * maxDots;
  for (int n = 0; n < maxSteps; ++n) {
    v += g * dt;
    p += v * dt;
    path_.push_back(p);
    // Tested after the point is stored, so path_ includes the one that ended the arc.
    if (p.y <= groundHeight || !inView(p)) break;
  }
  size_t shownDots = 0;
  for (size_t i = 0; i < dots_.size(); ++i) {
    engine::SceneObject* dot = dots_[i].get();
    if (!dot) continue;
    // Dot i sits at step (i + 1) x stepsPerDot, a stroke along the flight.
    const size_t at = (i + 1) * static_cast<size_t>(stepsPerDot);
    // A stroke takes its direction from the next point, so that must exist too: with stepsPerDot
    // 3, dot 0 sits at index 3 and needs index 4, a path of at least five points.
    const bool on = at + 1 < path_.size();
    dot->setActive(on);
    if (!on) continue;
    ++shownDots;
    Vec2 dir = path_[at + 1] - path_[at];
    const float len = glm::length(dir);
    // Two equal points have no direction; a level stroke avoids dividing by zero.
    dir = len > 0 ? dir / len : Vec2(1, 0);
    auto* line = dot->getComponent<engine::LineRenderer>();
    // The stroke reaches half of dotSize to each side of its point, 0.045 for a size of 0.09, at
    // the launch point's depth.
    line->setPosition(0, Vec3(path_[at] - dir * (dotSize * 0.5f), from.z));
    line->setPosition(1, Vec3(path_[at] + dir * (dotSize * 0.5f), from.z));
  }
  shown_ = shownDots > 0;
}

void AimGuide::hide() {
  // When shown_ is false the dots are already off, so repeated calls cost nothing.
  if (!shown_) return;
  for (auto& d : dots_)
    if (engine::SceneObject* dot = d.get()) dot->setActive(false);
  shown_ = false;
}

void AimGuide::SwitchAimGuide() {
  auto& store = engine::PersistentStore::current();
  store.set(keys::AimGuide, enabled() ? 0 : 1);
  store.save();
  showSwitch();
  // enabled reads the value just stored, so an arc on screen goes as soon as the guide is switched
  // off.
  if (!enabled()) hide();
}

void AimGuide::showSwitch() {
  if (engine::SceneObject* on = switchOn.get()) on->setActive(enabled());
  if (engine::SceneObject* off = switchOff.get()) off->setActive(!enabled());
}

}  // namespace game
