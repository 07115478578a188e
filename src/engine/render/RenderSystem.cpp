#include "engine/render/RenderSystem.h"

#include <SDL.h>

#include <algorithm>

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
  batch_.draw(renderer_, engine.screenHeight(), drawn, static_cast<int>(batch_.indices.size()));
#ifdef QUIVER_HAVE_UI
  // The UI goes over the world whatever order the systems were added in (the
  // UI system comes early, for its input hook).
  if (UISystem* ui = engine.system<UISystem>()) ui->drawCanvases(engine, renderer_);
#endif
}

}  // namespace engine
