#pragma once
// SDL 2's software renderer draws a triangle by testing every pixel of its
// bounding box, blends each translucent one through a temporary surface, takes
// two triangles that make an axis-aligned rectangle of one colour for a filled
// rectangle and blends even an opaque one pixel by pixel. The shortcut draws a
// batch's triangles on that renderer as it would, pixel for pixel, by cheaper
// means: it follows that renderer's own rules (its top-left rule, its
// rectangle pairing, its blend), so no other renderer ever enters it, and a
// build without it (CMake option QUIVER_SOFTWARE_RASTER_SHORTCUT off: a web
// build, SDL 3) draws every batch as its plain triangles.
#include <vector>

struct SDL_Renderer;

namespace engine {

struct GeometryVertex;

class SoftwareRasterShortcut {
 public:
#if QUIVER_SOFTWARE_RASTER_SHORTCUT
  // Whether `renderer` is SDL 2's software renderer drawing batch pixels 1:1
  // (no scale, no logical size): the one renderer the shortcut follows.
  static bool applies(SDL_Renderer* renderer);

  // Draws the triangles of `indices` [first, last) over `vertices` (SDL's
  // pixels, y down) in order; `rectStarts` (ascending) are where
  // GeometryBatch::rect()'s pairs begin. Only for a renderer that applies().
  void draw(SDL_Renderer* renderer, const std::vector<GeometryVertex>& vertices, const std::vector<int>& indices,
            const std::vector<int>& rectStarts, int first, int last);
#else
  static constexpr bool applies(SDL_Renderer*) { return false; }
  void draw(SDL_Renderer*, const std::vector<GeometryVertex>&, const std::vector<int>&, const std::vector<int>&, int,
            int) {}
#endif

 private:
  struct PixelRect {
    int x, y, w, h;  // laid out as SDL_Rect
  };
  std::vector<PixelRect> rects_;  // a triangle's rows of pixels, kept between draws
};

}  // namespace engine
