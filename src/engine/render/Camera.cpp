#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"

namespace engine {

namespace {
float halfHeight(float size) { return size > 1e-6f ? size : 1e-6f; }
}  // namespace

Camera* Camera::main() { return Engine::exists() ? main(Engine::current()) : nullptr; }

namespace {

// The last main camera found: game code asks for it every frame, and a scan of
// the whole scene each time would cost a visit of every object.
Handle<Camera> cachedMain;
const Engine* cachedEngine = nullptr;

}  // namespace

Camera* Camera::main(const Engine& engine) {
  if (Camera* c = cachedMain.get())
    if (cachedEngine == &engine && c->isMain && c->enabled() && !c->object().isDestroyed() &&
        c->object().activeInHierarchy())
      return c;
  Camera* found = nullptr;
  engine.forEachObject([&](SceneObject& o) {
    if (found || !o.activeInHierarchy()) return;
    for (Camera* c : o.getComponents<Camera>())
      if (c->isMain && c->enabled() && !found) found = c;
  });
  cachedMain = Handle<Camera>(found);
  cachedEngine = &engine;
  return found;
}

Mat4 Camera::worldToScreenMatrix(int width, int height) const {
  const Transform& t = object().transform();
  // The view ignores the camera object's scale: size alone sets the zoom.
  const Mat4 view = glm::mat4_cast(glm::inverse(t.rotation())) * glm::translate(Mat4(1.f), -t.position());
  const float ppu = static_cast<float>(height) / (2.f * halfHeight(size));
  Mat4 toPixels(1.f);
  toPixels[0][0] = ppu;
  toPixels[1][1] = ppu;
  toPixels[3][0] = static_cast<float>(width) * 0.5f;
  toPixels[3][1] = static_cast<float>(height) * 0.5f;
  return toPixels * view;
}

Mat4 Camera::drawMatrix(int width, int height) const {
  Mat4 m = worldToScreenMatrix(width, height);
  const float ppu = static_cast<float>(height) / (2.f * halfHeight(size));
  m[3][0] += shake.x * ppu;
  m[3][1] += shake.y * ppu;
  return m;
}

Mat4 Camera::worldToScreenMatrix() const {
  const Engine& e = object().engine();
  return worldToScreenMatrix(e.screenWidth(), e.screenHeight());
}

float Camera::pixelsPerUnit() const {
  return static_cast<float>(object().engine().screenHeight()) / (2.f * halfHeight(size));
}

Vec2 Camera::worldToScreen(const Vec3& world) const {
  const Vec4 p = worldToScreenMatrix() * Vec4(world, 1.f);
  return Vec2(p.x, p.y);
}

Vec3 Camera::screenToWorld(Vec2 pixel) const {
  const Engine& e = object().engine();
  const Transform& t = object().transform();
  const float ppu = pixelsPerUnit();
  const Vec2 local((pixel.x - e.screenWidth() * 0.5f) / ppu, (pixel.y - e.screenHeight() * 0.5f) / ppu);
  Vec3 world = t.position() + t.right() * local.x + t.up() * local.y;
  // Slide along the view direction onto the game's plane.
  const Vec3 forward = t.forward();
  if (std::abs(forward.z) > 1e-6f) world -= forward * (world.z / forward.z);
  return world;
}

void Camera::describe(TypeBuilder<Camera>& t) {
  // Half the view's height: from a centimetre to 100 km (0 or less would divide by nothing).
  t.field("size", &Camera::size).range(0.01, 1e5).field("background", &Camera::background).field("isMain", &Camera::isMain);
}

}  // namespace engine
