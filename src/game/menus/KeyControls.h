#pragma once
#include "engine/data/Fields.h"

namespace game {

// The desktop's keys and window focus in the game scene. Escape closes the
// topmost open panel (the pause panel resumes) or, in a running match, pauses;
// P pauses and resumes; losing the window's focus pauses a running match
// without an advertisement (the setting "pause.onFocusLoss", true by default,
// turns that off). A key or focus pause is taken only where the pause button
// itself could be pressed now (shown, and not covered by the how-to-play hint
// or, for a key, an advertisement card), and then goes through
// GameManager::pauseBtn with its own refusals. While an advertisement card is
// up no key does anything, but losing the focus still pauses beneath it.
class KeyControls : public engine::Component {
  QUIVER_COMPONENT(KeyControls)
 public:
  engine::Handle<engine::SceneObject> pauseButton;  // the HUD's pause button

  void update() override;

  static void describe(engine::TypeBuilder<KeyControls>& t);

 private:
  void escape();
  void togglePause();
  bool adCardUp() const;
  // The pause button could be pressed now (with `beneathCards`: were no
  // advertisement card up).
  bool pauseButtonPressable(bool beneathCards = false) const;
};

}  // namespace game
