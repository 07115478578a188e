#pragma once
#include <cstdint>

namespace engine {

// Frame timing. Game time advances by the scaled frame time; at time scale 0,
// and while something holds it, frame ticks go on but nothing timed advances.
struct Time {
  float deltaTime = 0;           // scaled frame time, seconds
  float unscaledDeltaTime = 0;   // real frame time, seconds
  double time = 0;               // game time since start (scaled)
  double unscaledTime = 0;       // real time since start
  uint64_t frameCount = 0;       // the current frame's number, from 0; never reset
  float timeScale = 1;
  bool held = false;  // game time is held still this frame (Engine::setTimeHold), the scale kept
  // Game time does not advance this frame: held, or at time scale 0.
  bool stands() const { return held || timeScale <= 0; }
};

}  // namespace engine
