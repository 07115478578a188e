/*
 * Each drawBottom() call compares the new batch with two remembered frames: kept_, the geometry
 * drawn into the texture, and previous_, the whole batch of the last call that got as far as
 * comparing. If the batch still begins with kept_, the texture is copied. Otherwise the leading
 * renderers that match previous_ are drawn into the texture and become kept_, so a bottom must
 * repeat once before it is cached. The index count returned tells the caller where its own drawing
 * starts.
 */
#include "engine/render/StillLayers.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {
// Below this many triangles drawing them costs about what the copy does.
constexpr int kLeastTriangles = 64;

// Clamps before scaling, and the added 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
uint8_t byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

// How many leading elements of `a` and `b` are equal.
template <class T>
size_t leadingEqual(const std::vector<T>& a, const std::vector<T>& b) {
  const size_t n = std::min(a.size(), b.size());
  // This form of std::mismatch reads `b` for as long as the range in `a` lasts, so the range is
  // cut to the shorter length.
  return static_cast<size_t>(std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin()).first -
                             a.begin());
}

bool sameVertex(const GeometryVertex& a, const GeometryVertex& b) {
  // Compares bits, not values: 0.0 and -0.0 count as different, which costs a redraw but never
  // leaves a stale picture.
  return std::memcmp(&a, &b, sizeof(GeometryVertex)) == 0;
}

// The pixel format the screen itself has, so that blending on the texture
// gives the screen's own numbers.
uint32_t screenFormat(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  SDL_Window* window = SDL_RenderGetWindow(renderer);
  if (window && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0)
    if (SDL_Surface* screen = SDL_GetWindowSurface(window)) return screen->format->format;
  if (window)
    if (const uint32_t f = SDL_GetWindowPixelFormat(window); f != SDL_PIXELFORMAT_UNKNOWN) return f;
  return SDL_PIXELFORMAT_ARGB8888;
}
}  // namespace

StillLayers::~StillLayers() { release(); }

void StillLayers::release() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  textureW_ = textureH_ = 0;
  // Both frames are emptied with the texture; their null renderer matches no later view, so the
  // next call finds nothing still.
  kept_ = Frame{};
  previous_ = Frame{};
}

bool StillLayers::Frame::sameView(const Frame& o) const {
  return renderer == o.renderer && width == o.width && height == o.height && screenHeight == o.screenHeight &&
         std::memcmp(background, o.background, sizeof background) == 0;
}

void StillLayers::remember(Frame& into, const Frame& view, const GeometryBatch& batch,
                           const std::vector<BatchMark>& marks, size_t count) {
  into.renderer = view.renderer;
  into.width = view.width, into.height = view.height, into.screenHeight = view.screenHeight;
  std::memcpy(into.background, view.background, sizeof into.background);
  // Marks are running totals, so the last one taken gives the lengths to copy: ends of 4 and then
  // 10 vertices with `count` 2 copy 10. A count of 0 copies no geometry.
  const BatchMark end = count > 0 ? marks[count - 1] : BatchMark{};
  into.vertices.assign(batch.vertices.begin(), batch.vertices.begin() + end.vertices);
  into.indices.assign(batch.indices.begin(), batch.indices.begin() + end.indices);
  into.marks.assign(marks.begin(), marks.begin() + static_cast<std::ptrdiff_t>(count));
}

int StillLayers::drawBottom(SDL_Renderer* renderer, const GeometryBatch& batch, const std::vector<BatchMark>& marks,
                            int screenHeight, const Color& background) {
  if (!enabled_ || !renderer) return 0;
  if (!SDL_RenderTargetSupported(renderer)) {
    release();
    return 0;
  }
  SDL_Rect view{};
  SDL_RenderGetViewport(renderer, &view);
  Frame& now = current_;
  now.renderer = renderer;
  now.width = view.w, now.height = view.h, now.screenHeight = screenHeight;
  // Alpha is fixed at 255, so a change in the background's alpha alone does not make a new view.
  const uint8_t bg[4] = {byte(background.r), byte(background.g), byte(background.b), 255};
  std::memcpy(now.background, bg, sizeof bg);
  // Needs at least one kept mark, because back() on an empty vector is undefined; both uses below
  // ensure it.
  auto copy = [&] {
    SDL_RenderCopy(renderer, texture_, nullptr, nullptr);
    return kept_.marks.back().indices;
  };

  // The texture still holds this frame's bottom: the same renderers, the same triangles.
  const bool holds = texture_ && !kept_.marks.empty() && kept_.sameView(now) && marks.size() >= kept_.marks.size() &&
                     std::equal(kept_.marks.begin(), kept_.marks.end(), marks.begin()) &&
                     std::equal(kept_.vertices.begin(), kept_.vertices.end(), batch.vertices.begin(), sameVertex) &&
                     std::equal(kept_.indices.begin(), kept_.indices.end(), batch.indices.begin());
  // What is the same as in the last drawn frame, renderer by renderer from the bottom.
  size_t still = 0;
  if (!holds && previous_.sameView(now)) {
    const size_t sameVertices = static_cast<size_t>(
        std::mismatch(previous_.vertices.begin(),
                      previous_.vertices.begin() + static_cast<std::ptrdiff_t>(std::min(previous_.vertices.size(), batch.vertices.size())),
                      batch.vertices.begin(), sameVertex).first - previous_.vertices.begin());
    const size_t sameIndices = leadingEqual(previous_.indices, batch.indices);
    const size_t n = std::min(marks.size(), previous_.marks.size());
    // A renderer is still only if its end and everything before it match: with ends at 300 and 500
    // vertices and 420 equal ones, only the first counts.
    while (still < n && marks[still] == previous_.marks[still] &&
           static_cast<size_t>(marks[still].vertices) <= sameVertices &&
           static_cast<size_t>(marks[still].indices) <= sameIndices)
      ++still;
  }
  // Must follow the comparison, which reads the old previous_, and precede the returns below, so
  // that the next frame has this one to compare with.
  remember(previous_, now, batch, marks, marks.size());
  if (holds) return copy();

  // Whole triangles are counted: 191 indices make 63 and are drawn directly, 192 make 64 and are
  // cached. Emptying kept_ marks the texture as holding nothing while leaving it allocated for
  // reuse.
  if (still == 0 || marks[still - 1].indices / 3 < kLeastTriangles) {
    kept_.marks.clear(), kept_.vertices.clear(), kept_.indices.clear();
    return 0;
  }
  if (!texture_ || textureW_ != view.w || textureH_ != view.h) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer, screenFormat(renderer), SDL_TEXTUREACCESS_TARGET, view.w, view.h);
    textureW_ = view.w, textureH_ = view.h;
    if (!texture_) {
      SDL_ClearError();
      release();
      return 0;
    }
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  }
  if (SDL_SetRenderTarget(renderer, texture_) != 0) {
    SDL_ClearError();
    release();
    return 0;
  }
  SDL_SetRenderDrawColor(renderer, bg[0], bg[1], bg[2], bg[3]);
  SDL_RenderClear(renderer);
  batch.draw(renderer, screenHeight, 0, marks[still - 1].indices);
  SDL_SetRenderTarget(renderer, nullptr);
  ++redraws_;
  // Recorded only once the texture is drawn, and before copy(), which reads its result from kept_.
  remember(kept_, now, batch, marks, still);
  return copy();
}

}  // namespace engine
