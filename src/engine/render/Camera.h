#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/Fields.h"

namespace engine {

class Engine;

// An orthographic camera looking along +z from its object's position (and
// rotation). `size` is half the view's height in world units; the width
// follows the screen's aspect. Nothing is clipped by depth.
class Camera : public Component {
  QUIVER_COMPONENT(Camera)
 public:
  float size = 5;
  Color background{0.08f, 0.09f, 0.12f, 1};
  bool isMain = false;
  // Moves the drawn picture of the world by this many world units (a screen
  // shake) without moving the view: worldToScreen, screenToWorld and
  // worldToScreenMatrix ignore it, only drawMatrix (what the world is drawn
  // with) has it. Run-time state, not scene data.
  Vec2 shake{0, 0};

  // The first live camera marked main in the current engine, or null.
  static Camera* main();
  // The same in a given engine.
  static Camera* main(const Engine& engine);

  // World units to screen pixels (origin bottom-left, y up) for a screen of
  // width x height pixels: x and y rows give the pixel, z is depth (unused).
  Mat4 worldToScreenMatrix(int width, int height) const;
  // With the engine's screen size.
  Mat4 worldToScreenMatrix() const;
  // worldToScreenMatrix moved by `shake`: where the world is drawn.
  Mat4 drawMatrix(int width, int height) const;
  Vec2 worldToScreen(const Vec3& world) const;
  // The world point under a pixel, on the plane z = 0 (the camera's own plane
  // if it looks along that plane).
  Vec3 screenToWorld(Vec2 pixel) const;
  // Screen pixels per world unit.
  float pixelsPerUnit() const;

  static void describe(TypeBuilder<Camera>& t);
};

}  // namespace engine
