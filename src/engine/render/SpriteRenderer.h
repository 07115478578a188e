#pragma once
#include <string>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

// Draws a sprite at its object's full 3D world transform: an object turned
// about y is drawn foreshortened, as the orthographic projection says.
class SpriteRenderer : public Renderer {
  QUIVER_COMPONENT(SpriteRenderer)
 public:
  AssetRef<Sprite> spriteRef;
  Color color;  // multiplies every shape's colour
  bool flipX = false;
  bool flipY = false;

  const AssetRef<Sprite>& sprite() const { return spriteRef; }
  // Swaps the drawing at run time; an empty reference draws nothing.
  void setSprite(AssetRef<Sprite> sprite) { spriteRef = std::move(sprite); }
  // By name from assets/sprites; an unknown name is logged and leaves the sprite as it is.
  void setSprite(const std::string& name);
  const Color& getColor() const { return color; }
  void setColor(const Color& c) { color = c; }

  // The sprite's local-to-world matrix, with the flips applied.
  Mat4 spriteToWorld() const;
  void appendGeometry(GeometryBatch& batch, const Mat4& worldToPixels) const override;
  // Every tessellated point of the sprite mapped through worldToPixels, mesh
  // by mesh (what the renderer draws, before edge softening).
  std::vector<Vec2> projectedPoints(const Mat4& worldToPixels) const;

  static void describe(TypeBuilder<SpriteRenderer>& t);
};

}  // namespace engine
