/*
 * Watches the archer's hit points and death flag each frame and turns a drop into two fading
 * pulses, one for the red edges and one for the camera shake. start builds the hidden edge strips,
 * and update compares the archer with the values remembered from the last frame, raises the pulses
 * through hurt, then applies their current levels. Nothing has to report a hit, since the polling
 * finds it. Pulses run on unscaled time, and the shake setting is read from the store whenever it
 * is needed.
 */
#include "game/player/HurtFeedback.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/ui/Canvas.h"
#include "engine/render/ui/RectTransform.h"
#include "engine/store/PersistentStore.h"
#include "game/match/GameKeys.h"
#include "game/player/Controil.h"

namespace game {

using engine::Vec2;

namespace {

// The red fades in layers from each edge, each reaching farther in: where
// they overlap most, at the edge, it is strongest.
constexpr float kLayerReach[] = {0.12f, 0.25f, 0.4f, 0.55f, 0.75f, 1.f};

// How much of its peak an effect `t` seconds into its `length` still has.
float remaining(double t, float length) {
  // The length test also guards the division below.
  if (t < 0 || length <= 0 || t >= length) return 0;
  const float left = 1.f - static_cast<float>(t) / length;
  // Squaring makes the fade quick at first and gentle at the end: halfway through, a quarter of
  // the peak is left.
  return left * left;
}

}  // namespace

void HurtFeedback::describe(engine::TypeBuilder<HurtFeedback>& t) {
  t.field("flashSeconds", &HurtFeedback::flashSeconds).range(0, 10)
      .field("flashAlpha", &HurtFeedback::flashAlpha).range(0, 1)
      .field("deathFlashSeconds", &HurtFeedback::deathFlashSeconds).range(0, 10)
      .field("deathFlashAlpha", &HurtFeedback::deathFlashAlpha).range(0, 1)
      .field("edgeWidth", &HurtFeedback::edgeWidth).range(0, 2000)
      .field("color", &HurtFeedback::color)
      .field("shakeSeconds", &HurtFeedback::shakeSeconds).range(0, 10)
      .field("shakeUnits", &HurtFeedback::shakeUnits).range(0, 10)
      .field("deathShakeSeconds", &HurtFeedback::deathShakeSeconds).range(0, 10)
      .field("deathShakeUnits", &HurtFeedback::deathShakeUnits).range(0, 10)
      .field("sortingOrder", &HurtFeedback::sortingOrder)
      .field("switchOn", &HurtFeedback::switchOn)
      .field("switchOff", &HurtFeedback::switchOff)
      .op("SwitchShake", &HurtFeedback::SwitchShake);
}

// Any stored value other than 1 leaves the shake on.
bool HurtFeedback::shakeEnabled() { return engine::PersistentStore::current().get(keys::ShakeOff) != 1; }

void HurtFeedback::awake() { instance = this; }

void HurtFeedback::onDestroy() {
  if (instance == this) instance = nullptr;
  // The offset lives on the camera, which would stay displaced if this went away in the middle of
  // a shake.
  setShake({0, 0});
}

void HurtFeedback::start() {
  engine::Engine& e = engine();
  engine::SceneObject* root = e.createObject("Flash", &object());
  root->addComponent<engine::RectTransform>()->stretch();
  root->addComponent<engine::Canvas>()->sortingOrder = sortingOrder;
  struct Edge {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot;
    bool across;  // the strip's width runs along x (left and right edges)
  } edges[] = {{"Top", {0, 1}, {1, 1}, {0.5f, 1}, false},
               {"Bottom", {0, 0}, {1, 0}, {0.5f, 0}, false},
               {"Left", {0, 0}, {0, 1}, {0, 0.5f}, true},
               {"Right", {1, 0}, {1, 1}, {1, 0.5f}, true}};
  for (const Edge& edge : edges) {
    for (size_t i = 0; i < std::size(kLayerReach); ++i) {
      engine::SceneObject* strip = e.createObject(std::string(edge.name) + std::to_string(i + 1), root);
      auto* rt = strip->addComponent<engine::RectTransform>();
      rt->anchorMin = edge.anchorMin;
      rt->anchorMax = edge.anchorMax;
      rt->pivot = edge.pivot;
      // With edgeWidth 150 the six strips reach from 18 up to 150 reference pixels. Along the edge
      // the size delta is 0, so the anchors stretch each strip over the edge's full length.
      const float reach = edgeWidth * kLayerReach[i];
      rt->sizeDelta = edge.across ? Vec2(reach, 0) : Vec2(0, reach);
      auto* img = strip->addComponent<engine::Image>();
      img->raycastTarget = false;  // never takes a touch
      img->setColor({color.r, color.g, color.b, 0});
      // Equal shares that add up to 1: at a flash level of 0.55 each of the six layers gets an
      // alpha of about 0.092.
      layers_.emplace_back(engine::Handle<engine::Image>(img), 1.f / static_cast<float>(std::size(kLayerReach)));
    }
  }
  root->setActive(false);
  flash_ = root;
  showSwitch();
}

void HurtFeedback::update() {
  Controil* archer = Controil::instance;
  // Taking over the new archer's values without calling hurt keeps a swap from 100 to 60 hit
  // points from looking like a wound.
  if (watched_.get() != archer) {
    // A new archer (a replay, a change of character) starts from its own state.
    watched_ = engine::Handle<engine::Component>(archer);
    lastHitPoints_ = archer ? archer->checkDie : 0;
    lastDead_ = archer && archer->isdie;
  } else if (archer) {
    const bool died = archer->isdie && !lastDead_;
    // A death counts even if the hit points did not change, and a further drop after death still
    // gets the stronger effect. A rise in hit points is only remembered, so the next loss is
    // measured from the higher value.
    if (died || archer->checkDie < lastHitPoints_) hurt(died || archer->isdie);
    lastHitPoints_ = archer->checkDie;
    lastDead_ = archer->isdie;
  }

  // Real time: the feedback plays out the same whatever happens to the time scale.
  const double now = engine().time().unscaledTime;
  flashNow_ = flashPulse_.level(now);
  if (engine::SceneObject* root = flash_.get()) {
    root->setActive(flashNow_ > 0);
    for (auto& [layer, share] : layers_)
      if (engine::Image* img = layer.get()) img->setColor({color.r, color.g, color.b, flashNow_ * share});
  }
  // The level is taken before the setting is checked, so the pulse runs down even while the shake
  // is off, and switching it back on shows only what is left.
  const float amplitude = shakePulse_.level(now);
  if (amplitude > 0 && shakeEnabled()) {
    // Two unrelated frequencies: the picture jitters without a fixed direction
    // (and without drawing on the game's random numbers).
    const double t = now - shakePulse_.from;
    // Each axis stays within the amplitude: a hit of 0.07 units starts at (0, 0.07) and shrinks as
    // the pulse fades.
    setShake(Vec2(std::sin(t * 97.0), std::cos(t * 71.0)) * amplitude);
  } else {
    setShake({0, 0});
  }
}

float HurtFeedback::Pulse::level(double now) {
  const float strength = from < 0 ? 0 : peak * remaining(now - from, length);
  // Not a pure query: it ends a faded pulse by setting from to -1, so later calls return 0 without
  // computing the fade.
  if (from >= 0 && strength <= 0) from = -1;
  return strength;
}

void HurtFeedback::Pulse::raise(double now, float strength, float seconds) {
  // A hit during a stronger flash or shake does not weaken it.
  const float left = from < 0 ? 0 : peak * remaining(now - from, length);
  // A death flash of 0.85 over 0.7 s still has about 0.69 after 0.07 s, so a hit of 0.55 is
  // ignored, but after 0.35 s only 0.21 is left and the hit starts anew. Equal strength also
  // restarts the pulse.
  if (strength < left) return;
  from = now;
  peak = strength;
  length = seconds;
}

void HurtFeedback::hurt(bool death) {
  const double now = engine().time().unscaledTime;
  // Flash and shake are weighed separately, so one hit may restart one and leave the other
  // running.
  flashPulse_.raise(now, death ? deathFlashAlpha : flashAlpha, death ? deathFlashSeconds : flashSeconds);
  shakePulse_.raise(now, death ? deathShakeUnits : shakeUnits, death ? deathShakeSeconds : shakeSeconds);
}

void HurtFeedback::setShake(Vec2 offset) {
  shakeNow_ = offset;
  // The camera lookup needs the engine, so without one only the remembered offset changes.
  if (!engine::Engine::exists()) return;
  if (engine::Camera* camera = engine::Camera::main(engine())) camera->shake = offset;
}

void HurtFeedback::SwitchShake() {
  auto& store = engine::PersistentStore::current();
  store.set(keys::ShakeOff, shakeEnabled() ? 1 : 0);
  store.save();
  // Has to follow the store write, because the pictures are chosen from the stored value.
  showSwitch();
  // Drops the current offset at once instead of leaving it until the next update.
  if (!shakeEnabled()) setShake({0, 0});
}

void HurtFeedback::showSwitch() {
  if (engine::SceneObject* on = switchOn.get()) on->setActive(shakeEnabled());
  if (engine::SceneObject* off = switchOff.get()) off->setActive(!shakeEnabled());
}

}  // namespace game
