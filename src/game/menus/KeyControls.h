#pragma once
#include "engine/data/Fields.h"

namespace game {

// The desktop's keys and window focus in the game scene. Escape closes the
// topmost open panel (the pause panel resumes) or, in a running match, pauses;
// P pauses and resumes; losing the window's focus pauses a running match
// without an advertisement (the setting "pause.onFocusLoss", true by default,
// turns that off). Every pause goes through GameManager::pauseBtn, so a key
// pauses only where the pause button could be pressed. While an advertisement
// card is up no key does anything.
class KeyControls : public engine::Component {
  QUIVER_COMPONENT(KeyControls)
 public:
  void update() override;

  static void describe(engine::TypeBuilder<KeyControls>& t);

 private:
  void escape();
  void togglePause();
  bool adCardUp() const;
};

}  // namespace game
