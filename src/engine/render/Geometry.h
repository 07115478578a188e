#pragma once
// Triangle meshes in screen pixels (origin bottom-left, y up, as everywhere in
// the engine), batched and drawn with one SDL_RenderGeometry call. The world
// renderers and the UI both build their drawing through this.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/SoftwareRasterShortcut.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class Sprite;

// Laid out for SDL_RenderGeometryRaw (position and colour read by stride).
struct GeometryVertex {
  float x = 0, y = 0;
  uint8_t r = 255, g = 255, b = 255, a = 255;
};

// 8-bit colour with alpha, clamped from a float colour.
GeometryVertex makeVertex(Vec2 pixel, const Color& color);

// A closed loop of a mesh's points whose edge is softened when drawn; a hole's
// softening goes towards the loop's inside.
struct MeshRing {
  std::vector<int> indices;
  bool hole = false;
};

// A drawing in its own 2D units: points, triangles over them, the fill colour,
// and the loops along its edge.
struct ShapeMesh {
  std::vector<Vec2> points;
  std::vector<int> triangles;
  Color color;
  std::vector<MeshRing> rings;
};

class GeometryBatch {
 public:
  // Width in pixels of the transparent ring added around filled shapes and
  // line strips to soften their edges; 0 turns it off (tests read exact shapes).
  float featherPixels = 1.0f;

  void clear() {
    vertices.clear();
    indices.clear();
    rectStarts_.clear();
  }
  bool empty() const { return indices.empty(); }
  // The same triangles, drawn the same way (vertices, colours, order, rect()s).
  bool sameDrawing(const GeometryBatch& other) const;
  int addVertex(Vec2 pixel, const Color& color);
  void addTriangle(int a, int b, int c) { indices.insert(indices.end(), {a, b, c}); }

  // A closed loop of existing vertices (in either winding; each index plus
  // `base`) gets a ring of `featherPixels` outside it (inside it for a hole)
  // that fades to transparent.
  void featherRing(const std::vector<int>& ring, bool hole = false, int base = 0);

  // A convex or concave simple polygon in pixels, filled and feathered.
  void polygon(const std::vector<Vec2>& points, const Color& color);
  // A line strip in pixels, `width` pixels wide, mitred at the joins.
  void lineStrip(const std::vector<Vec2>& points, float width, const Color& color, bool closed = false);
  // An axis-aligned rectangle in pixels (UI panels): two triangles, no feather.
  // Drawn as a filled rectangle, the same pixels as its triangles.
  void rect(Vec2 min, Vec2 max, const Color& color);

  // Draws everything with the y axis flipped into SDL's top-left pixels, in
  // order: runs of opaque triangles unblended, translucent runs blended. On
  // SDL 2's software renderer SoftwareRasterShortcut draws the same picture.
  // Nothing happens with a null renderer.
  void draw(SDL_Renderer* renderer, int screenHeight) const { draw(renderer, screenHeight, 0, static_cast<int>(indices.size())); }
  // The triangles of indices [first, last) alone (first and last on whole
  // triangles, not inside a rect()), drawn as draw() draws them.
  void draw(SDL_Renderer* renderer, int screenHeight, int first, int last) const;

  std::vector<GeometryVertex> vertices;
  std::vector<int> indices;

 private:
  std::vector<int> rectStarts_;  // where each rect()'s six indices begin, in order
  mutable std::vector<GeometryVertex> flipped_;  // the vertices in SDL's pixels, kept between draws
  mutable SoftwareRasterShortcut shortcut_;
  // Scratch kept between calls, so that building a frame allocates nothing.
  std::vector<Vec2> ringPoints_, ringMitres_, ringNormals_;
  std::vector<int> ringOuter_, polygonScratch_;
  ShapeMesh polygonMesh_;
};

// One SDL_RenderGeometryRaw call over `count` indices of `vertices` (SDL's
// pixels), blended or not.
void drawTriangles(SDL_Renderer* renderer, const std::vector<GeometryVertex>& vertices, const int* indices, int count,
                   bool blended);

// SDL_RenderCopyF of the whole texture (`textureW` x `textureH` texels) to the
// rectangle (x, y, w, h) in SDL's pixels, except that a stretched copy larger
// than four views is cut to the part of it in the view first, so that no
// renderer is asked for a surface of its whole size; a rectangle that is not
// a number is not drawn.
void copyTexture(SDL_Renderer* renderer, SDL_Texture* texture, int textureW, int textureH, float x, float y, float w,
                 float h);

// Appends a mesh with every point mapped through `toPixels` (its x and y rows;
// a full 3D transform, so a mesh turned about y comes out foreshortened).
void appendMesh(GeometryBatch& batch, const ShapeMesh& mesh, const Mat4& toPixels, const Color& tint);
// Appends every mesh of a sprite, in order.
void appendSprite(GeometryBatch& batch, const Sprite& sprite, const Mat4& toPixels, const Color& tint);

// --- tessellation, shared by sprites, lines and particles -------------------

// Triangles (indices into points) covering a simple polygon of either winding.
// Degenerate or self-crossing input still gives triangles over its points.
std::vector<int> triangulate(const std::vector<Vec2>& points);
// Twice the signed area: positive for counter-clockwise.
float signedArea2(const std::vector<Vec2>& points);
// A band `width` wide along a polyline (centred on it): a mesh whose points are
// the left side then the right side, and one ring around the band.
ShapeMesh strokeMesh(const std::vector<Vec2>& points, float width, const Color& color, bool closed);

}  // namespace engine
