#pragma once
#include <utility>
#include <vector>

#include "engine/data/Fields.h"
#include "engine/render/ui/Image.h"

namespace game {

// What tells the player that the archer was hurt: a short red flash at the
// screen's edges and a small, brief shake of the drawn picture of the field
// whenever its hit points fall, both stronger at its death. The shake moves
// only the picture (Camera::shake), never the mapping from screen to world
// that aiming uses. The saved key "ShakeOff" at 1 turns the shake off (the
// settings panel's switch); the flash always shows.
class HurtFeedback : public engine::Component {
  QUIVER_COMPONENT(HurtFeedback)
 public:
  static inline HurtFeedback* instance = nullptr;

  float flashSeconds = 0.35f;
  float flashAlpha = 0.55f;       // of the red at the very edge, when a hit lands
  float deathFlashSeconds = 0.7f;
  float deathFlashAlpha = 0.85f;
  float edgeWidth = 150;          // reference pixels the red reaches in from each edge
  engine::Color color{0.86f, 0.06f, 0.06f, 1};
  float shakeSeconds = 0.25f;
  float shakeUnits = 0.07f;       // world units, at the shake's start
  float deathShakeSeconds = 0.5f;
  float deathShakeUnits = 0.2f;
  int sortingOrder = 20;          // the flash's canvas: over the HUD, under advertisements
  engine::Handle<engine::SceneObject> switchOn;   // the settings switch's "on" picture
  engine::Handle<engine::SceneObject> switchOff;  // and its "off" picture

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  // The settings panel's switch: flips "ShakeOff" between 0 and 1 and saves.
  void SwitchShake();
  static bool shakeEnabled();

  // The edge flash's strength now (0 when none shows) and the picture's offset.
  float flashNow() const { return flashNow_; }
  engine::Vec2 shakeNow() const { return shakeNow_; }
  engine::SceneObject* flashRoot() const { return flash_.get(); }

  static void describe(engine::TypeBuilder<HurtFeedback>& t);

 private:
  void hurt(bool death);
  void showSwitch();
  void setShake(engine::Vec2 offset);

  engine::Handle<engine::SceneObject> flash_;
  // Each edge's layers, outermost first, with the share of the flash each takes.
  std::vector<std::pair<engine::Handle<engine::Image>, float>> layers_;
  engine::Handle<engine::Component> watched_;  // the archer whose hit points are followed
  int lastHitPoints_ = 0;
  bool lastDead_ = false;
  // A flash or a shake: strongest at its start, fading over its length.
  struct Pulse {
    double from = -1;  // unscaled time; -1: none running
    float peak = 0, length = 0;
    // Its strength at `now`; a pulse that has faded out ends.
    float level(double now);
    // Starts it anew, unless what is left of the running one is stronger.
    void raise(double now, float strength, float seconds);
  };
  Pulse flashPulse_, shakePulse_;
  float flashNow_ = 0;
  engine::Vec2 shakeNow_{0, 0};
};

}  // namespace game
