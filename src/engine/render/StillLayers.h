#pragma once
// The bottom of the world that stays the same from one drawn frame to the next
// (the sky, the hills, the trees: whatever comes first in drawing order and
// does not move) is drawn once, over the background, into a texture of the
// view's size, and that texture is copied to the screen in place of clearing
// and drawing it while it stays the same; the rest of the world is drawn over
// it as before. The copy replaces the pixels beneath it, so the picture is the
// one drawing the triangles gives. Renderers without render targets (and a
// world whose bottom changes every frame) are drawn directly.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Geometry.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

// Where one renderer's geometry ends in a batch.
struct BatchMark {
  int vertices = 0, indices = 0;
  bool operator==(const BatchMark&) const = default;
};

class StillLayers {
 public:
  StillLayers() = default;
  StillLayers(const StillLayers&) = delete;
  StillLayers& operator=(const StillLayers&) = delete;
  ~StillLayers();

  // Off: every frame is drawn directly (what is kept stays until release()).
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool enabled() const { return enabled_; }

  // Puts the background and the still bottom of `batch` (its renderers ending
  // at `marks`) on the current viewport of `renderer`: from the texture when it
  // still holds them, drawn into it afresh when what is still has changed.
  // Returns how many of the batch's indices it covered; 0 when it put nothing
  // there (the caller clears with the background and draws everything).
  int drawBottom(SDL_Renderer* renderer, const GeometryBatch& batch, const std::vector<BatchMark>& marks,
                 int screenHeight, const Color& background);

  // The number of triangles the texture holds (0: none).
  int stillTriangles() const { return static_cast<int>(kept_.indices.size() / 3); }
  // How many times the texture was drawn afresh.
  uint64_t redraws() const { return redraws_; }
  // Frees the texture (it belongs to the renderer it was made with).
  void release();

 private:
  struct Frame {
    SDL_Renderer* renderer = nullptr;
    int width = 0, height = 0, screenHeight = 0;
    uint8_t background[4] = {};
    std::vector<GeometryVertex> vertices;
    std::vector<int> indices;
    std::vector<BatchMark> marks;
    bool sameView(const Frame& o) const;
  };
  // Copies the first `count` renderers of `batch` into `into`, and the view.
  static void remember(Frame& into, const Frame& view, const GeometryBatch& batch, const std::vector<BatchMark>& marks,
                       size_t count);

  bool enabled_ = true;
  uint64_t redraws_ = 0;
  SDL_Texture* texture_ = nullptr;
  int textureW_ = 0, textureH_ = 0;
  Frame kept_;      // what the texture holds
  Frame previous_;  // the last drawn frame's whole world
  Frame current_;   // scratch: this frame's view
};

}  // namespace engine
