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
#include <cstdint>
#include <functional>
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

// A picture drawn over whatever is beneath it (a canvas of UI) that does not
// change, kept so that it is put on the screen for a fraction of drawing it.
// It is drawn twice on the screen itself, over black and over white (the
// screen's pixels are put back after). Each channel of each pixel then goes from the
// pixel beneath, d, to black's result plus d times the difference over 255:
// where the picture is opaque the two are the same and the pixel is copied,
// where it draws nothing it is left alone, and between (translucent edges,
// shadows) it is the blend the picture's layers make together, within the
// rounding of one blend of drawing them one by one. Only on SDL 2's software
// renderer drawing at 1:1 on a window's screen, where the pixels are put
// straight on that screen; elsewhere canKeep() is false.
class KeptPicture {
 public:
  KeptPicture() = default;
  KeptPicture(const KeptPicture&) = delete;
  KeptPicture& operator=(const KeptPicture&) = delete;
  KeptPicture(KeptPicture&&) = default;
  KeptPicture& operator=(KeptPicture&&) = default;

#if QUIVER_SOFTWARE_RASTER_SHORTCUT
  // Whether `renderer` draws where a kept picture can be put: SDL 2's
  // software renderer at 1:1 on a window's screen, no render target, no clip.
  static bool canKeep(SDL_Renderer* renderer);
  // Keeps what `draw` draws on the current view of `renderer` (which
  // canKeep()): drawn on the screen itself, whose pixels are put back after.
  // False when it cannot.
  bool keep(SDL_Renderer* renderer, const std::function<void()>& draw);
  // Puts the kept picture on the screen over what is drawn (and queued) there.
  void put(SDL_Renderer* renderer) const;
#else
  static constexpr bool canKeep(SDL_Renderer*) { return false; }
  bool keep(SDL_Renderer*, const std::function<void()>&) { return false; }
  void put(SDL_Renderer*) const {}
#endif
  bool kept() const { return width_ > 0; }
  void clear() {
    width_ = height_ = 0;
    channels_ = 0;
    opaque_ = blended_ = 0;
    runs_.clear();
    base_.clear();
    delta_.clear();
    tables_.clear();
  }
  // Pixels the picture sets whole and pixels it blends (for tests).
  long opaquePixels() const { return opaque_; }
  long blendedPixels() const { return blended_; }

 private:
  struct Run {
    int x, y, length;
    bool blended;
    bool uniform;    // blended, every pixel alike: looked up in a table
    uint32_t first;  // into base_ (and delta_ for a blended run)
  };
  // What a blend of one base and difference gives each byte beneath, by channel.
  struct Table {
    uint32_t base = 0, delta = 0;
    bool made = false;
    uint32_t byChannel[4][256];
  };
  int width_ = 0, height_ = 0;
  uint32_t channels_ = 0;  // the bits of the pixel format's colour channels
  long opaque_ = 0, blended_ = 0;
  std::vector<Run> runs_;
  std::vector<uint32_t> base_, delta_;  // over black; white's result less black's, by channel
  mutable std::vector<Table> tables_;     // the last few used, made when first needed
};

}  // namespace engine
