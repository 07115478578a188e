#include "engine/render/RenderSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/platform/Platform.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#ifdef QUIVER_HAVE_UI
#include "engine/render/ui/UISystem.h"
#endif

namespace engine {

namespace {
uint8_t byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

// Below this many triangles a run costs about as much to draw as to put.
constexpr int kLeastRunTriangles = 64;

bool sameVertices(const GeometryVertex* a, const GeometryVertex* b, size_t n) {
  return n == 0 || std::memcmp(a, b, n * sizeof(GeometryVertex)) == 0;
}

// Whether indices [first, end) over vertices from `base` are `other`'s
// [otherFirst, ...) over vertices from `otherBase`, counted from each base.
bool sameIndices(const int* a, int base, const int* b, int otherBase, int count) {
  for (int i = 0; i < count; ++i)
    if (a[i] - base != b[i] - otherBase) return false;
  return true;
}
}  // namespace

void RenderSystem::animate(Engine& engine) {
  const Time& t = engine.time();
  engine.forEachActive<ParticleSystem>([&](ParticleSystem& p) {
    if (p.isLive()) p.simulate(p.unscaledTime ? t.unscaledDeltaTime : t.deltaTime);
  });
}

void RenderSystem::drawOrder(const Engine& engine, std::vector<Renderer*>& out) {
  out.clear();
  for (Renderer* r : const_cast<Engine&>(engine).activeComponents<Renderer>())
    if (r->isLive()) out.push_back(r);
  std::stable_sort(out.begin(), out.end(), [](const Renderer* a, const Renderer* b) {
    if (a->sortingLayer != b->sortingLayer) return a->sortingLayer < b->sortingLayer;
    return a->orderInLayer < b->orderInLayer;
  });
}

std::vector<Renderer*> RenderSystem::drawOrder(const Engine& engine) {
  std::vector<Renderer*> out;
  drawOrder(engine, out);
  return out;
}

void RenderSystem::buildWorld(const Engine& engine, const Camera* camera, int width, int height,
                              GeometryBatch& batch, std::vector<BatchMark>* marks) {
  if (marks) marks->clear();
  if (!camera) return;
  static std::vector<Renderer*> order;  // kept between frames; appending geometry calls nothing back
  drawOrder(engine, order);
  const Mat4 toPixels = camera->drawMatrix(width, height);
  for (const Renderer* r : order) {
    r->appendGeometry(batch, toPixels);
    if (marks) marks->push_back({static_cast<int>(batch.vertices.size()), static_cast<int>(batch.indices.size())});
  }
}

bool RenderSystem::drawsThisFrame() const {
  return renderer_ && (drawEveryFrame_ || Platform::current().capturesWaiting());
}

void RenderSystem::render(Engine& engine) {
  if (!drawsThisFrame()) return;
  const Camera* camera = Camera::main(engine);
  const Color bg = camera ? camera->background : Color{0, 0, 0, 1};
  // The view may be part of the screen (the app's viewport): the rest is
  // black bars, the view the camera's background.
  SDL_Rect view{};
  int w = 0, h = 0;
  SDL_RenderGetViewport(renderer_, &view);
  const bool bars = SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 && (view.w < w || view.h < h);
  if (bars) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  batch_.clear();
  buildWorld(engine, camera, engine.screenWidth(), engine.screenHeight(), batch_, &marks_);
  // The background and the still bottom of the world from a texture, when it has them.
  const int drawn = still_.drawBottom(renderer_, batch_, marks_, engine.screenHeight(), bg);
  if (drawn == 0) {
    SDL_SetRenderDrawColor(renderer_, byte(bg.r), byte(bg.g), byte(bg.b), 255);
    if (bars)
      SDL_RenderFillRect(renderer_, nullptr);
    else
      SDL_RenderClear(renderer_);
  }
  drawAbove(drawn, static_cast<int>(batch_.indices.size()), engine.screenHeight());
#ifdef QUIVER_HAVE_UI
  // The UI goes over the world whatever order the systems were added in (the
  // UI system comes early, for its input hook).
  if (UISystem* ui = engine.system<UISystem>()) ui->drawCanvases(engine, renderer_);
#endif
}

void RenderSystem::drawAbove(int first, int end, int screenHeight) {
  runPut_ = false;
  const std::vector<GeometryVertex>& v = batch_.vertices;
  const std::vector<int>& ix = batch_.indices;
  SDL_Rect view{};
  SDL_RenderGetViewport(renderer_, &view);
  // Renderer k is the same as in the last drawn frame: as many vertices, the
  // same ones, and the same triangles over them.
  auto begins = [](const std::vector<BatchMark>& m, size_t k) { return k == 0 ? BatchMark{} : m[k - 1]; };
  auto sameAsLast = [&](size_t k) {
    if (k >= lastMarks_.size()) return false;
    const BatchMark a = begins(marks_, k), b = begins(lastMarks_, k);
    const int nv = marks_[k].vertices - a.vertices, ni = marks_[k].indices - a.indices;
    return nv == lastMarks_[k].vertices - b.vertices && ni == lastMarks_[k].indices - b.indices &&
           sameVertices(v.data() + a.vertices, lastVertices_.data() + b.vertices, static_cast<size_t>(nv)) &&
           sameIndices(ix.data() + a.indices, a.vertices, lastIndices_.data() + b.indices, b.vertices, ni);
  };
  // The longest run of such renderers above `first`.
  size_t bestFrom = 0, bestTo = 0;
  int bestTriangles = 0;
  if (keepRuns_ && KeptPicture::canKeep(renderer_)) {
    size_t k = 0;
    while (k < marks_.size() && marks_[k].indices <= first) ++k;
    while (k < marks_.size()) {
      if (begins(marks_, k).indices < first || !sameAsLast(k)) {
        ++k;
        continue;
      }
      size_t to = k;
      while (to < marks_.size() && sameAsLast(to)) ++to;
      const int triangles = (marks_[to - 1].indices - begins(marks_, k).indices) / 3;
      if (triangles > bestTriangles) bestFrom = k, bestTo = to, bestTriangles = triangles;
      k = to;
    }
  }
  lastVertices_.assign(v.begin(), v.end());
  lastIndices_.assign(ix.begin(), ix.end());
  lastMarks_.assign(marks_.begin(), marks_.end());
  if (bestTriangles < kLeastRunTriangles) {
    batch_.draw(renderer_, screenHeight, first, end);
    return;
  }
  const BatchMark from = begins(marks_, bestFrom), to = marks_[bestTo - 1];
  const int nv = to.vertices - from.vertices, ni = to.indices - from.indices;
  const bool holds = runPicture_.kept() && runViewW_ == view.w && runViewH_ == view.h &&
                     static_cast<int>(runVertices_.size()) == nv && static_cast<int>(runIndices_.size()) == ni &&
                     sameVertices(v.data() + from.vertices, runVertices_.data(), static_cast<size_t>(nv)) &&
                     sameIndices(ix.data() + from.indices, from.vertices, runIndices_.data(), 0, ni);
  batch_.draw(renderer_, screenHeight, first, from.indices);
  bool put = holds;
  if (!holds) {
    put = runPicture_.keep(renderer_, [&] { batch_.draw(renderer_, screenHeight, from.indices, to.indices); });
    runVertices_.assign(v.begin() + from.vertices, v.begin() + to.vertices);
    runIndices_.resize(static_cast<size_t>(ni));
    for (int i = 0; i < ni; ++i) runIndices_[static_cast<size_t>(i)] = ix[static_cast<size_t>(from.indices + i)] - from.vertices;
    runViewW_ = view.w, runViewH_ = view.h;
    if (put) ++runKeeps_;
  }
  if (put) {
    runPicture_.put(renderer_);
    runPut_ = true;
  } else {
    runPicture_.clear();
    batch_.draw(renderer_, screenHeight, from.indices, to.indices);
  }
  batch_.draw(renderer_, screenHeight, to.indices, end);
}

}  // namespace engine
