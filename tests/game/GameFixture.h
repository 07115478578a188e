#pragma once
// A headless match: the main camera with its listener, and the game's types
// registered, so components can be built in code or loaded from scene data.
#include <string>

#include "EngineFixture.h"
#include "engine/audio/AudioListener.h"
#include "engine/render/Camera.h"

namespace engine {
class InputSystem;
}

namespace testing_support {

class GameFixture : public EngineFixture {
 protected:
  GameFixture();

  // A main camera at the origin looking along +z, `size` world units from the
  // centre to the top of a 1920 x 1080 screen (108 pixels a unit with 5).
  engine::SceneObject* makeCamera(float size = 5);
  // The pixel of a world point on the 1920 x 1080 screen of makeCamera(5).
  static engine::Vec2 pixelOf(engine::Vec2 world) { return {960 + world.x * 108, 540 + world.y * 108}; }

  // The game scene at its menu, one frame in (the hint already seen); false
  // if it did not load.
  bool openMenu();
  // The game scene with play started (the hint already seen, an interstitial
  // that holds the start closed); false if it did not load.
  bool startMatch();

  // The object at a path of the scene (a test failure when there is none).
  engine::SceneObject* find(const std::string& path);
  // A player's press and release on the centre of a UI object that is shown.
  void click(const std::string& path);
  // True while an advertisement card of any service is up.
  bool adCardUp();
  // Watches every advertisement card that is up to its end and closes it, as
  // a player would (at most `seconds`); true when none is left up.
  bool closeAds(float seconds = 10);

  engine::SceneObject* camera = nullptr;
  // The program's input system: key presses, focus changes and window pointer
  // events pushed here reach the game as the window's do.
  engine::InputSystem* input = nullptr;
};

}  // namespace testing_support
