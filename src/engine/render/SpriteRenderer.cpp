/*
 * Maps a sprite's ready-made shapes through a single matrix: the flips first, then the object's
 * world matrix, then the caller's worldToPixels. Drawing and projectedPoints both build that
 * product from spriteToWorld, so they agree on placement, and both yield nothing without a sprite.
 */
#include "engine/render/SpriteRenderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Assets.h"
#include "engine/render/Geometry.h"

namespace engine {

void SpriteRenderer::setSprite(const std::string& name) {
  std::string error;
  AssetRef<Sprite> s = Assets::get<Sprite>(name, &error);
  if (!s) {
    Log::warning("SpriteRenderer on " + object().path() + ": " + error);
    return;
  }
  spriteRef = std::move(s);
}

Mat4 SpriteRenderer::spriteToWorld() const {
  Mat4 m = object().transform().worldMatrix();
  // Multiplied on the right, the scale reaches the points before the object's own transform, so a
  // flip mirrors about the sprite's pivot.
  if (flipX || flipY) m = glm::scale(m, Vec3(flipX ? -1.f : 1.f, flipY ? -1.f : 1.f, 1.f));
  return m;
}

void SpriteRenderer::appendGeometry(GeometryBatch& batch, const Mat4& worldToPixels) const {
  if (!spriteRef) return;
  appendSprite(batch, *spriteRef.get(), worldToPixels * spriteToWorld(), color);
}

std::vector<Vec2> SpriteRenderer::projectedPoints(const Mat4& worldToPixels) const {
  std::vector<Vec2> out;
  if (!spriteRef) return out;
  const Mat4 m = worldToPixels * spriteToWorld();
  for (const ShapeMesh& mesh : spriteRef->meshes())
    for (const Vec2& p : mesh.points) {
      // There is no divide by w, so worldToPixels must be affine.
      const Vec4 s = m * Vec4(p, 0.f, 1.f);
      out.emplace_back(s.x, s.y);
    }
  return out;
}

void SpriteRenderer::describe(TypeBuilder<SpriteRenderer>& t) {
  t.field("sprite", &SpriteRenderer::spriteRef)
      .field("color", &SpriteRenderer::color)
      .field("flipX", &SpriteRenderer::flipX)
      .field("flipY", &SpriteRenderer::flipY);
  describeSorting(t);
}

}  // namespace engine
