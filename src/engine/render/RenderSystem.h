#pragma once
#include <string>
#include <vector>

#include "engine/core/System.h"
#include "engine/render/Geometry.h"
#include "engine/render/StillLayers.h"

struct SDL_Renderer;

namespace engine {

class Renderer;
class Camera;

// Draws the frame: clears with the main camera's background, then every live
// sprite, line strip and particle system in sorting order, through the main
// camera, then the UI's canvases over them. Its animate phase moves particles. With no SDL renderer (headless)
// nothing is drawn, but particles and lines keep their state.
class RenderSystem : public System {
 public:
  void setRenderer(SDL_Renderer* renderer) {
    if (renderer != renderer_) still_.release();
    renderer_ = renderer;
  }
  SDL_Renderer* renderer() const { return renderer_; }
  // Off: a frame is drawn (and presented) only when a screen capture of it is
  // waiting; layout, hit-testing and everything else still run every frame.
  void setDrawEveryFrame(bool every) { drawEveryFrame_ = every; }
  bool drawEveryFrame() const { return drawEveryFrame_; }
  // Whether this frame is drawn: there is a renderer, and every frame is
  // drawn or this one is to be captured.
  bool drawsThisFrame() const;

  // The bottom of the world that stays the same is drawn once into a texture
  // and copied (StillLayers.h); on by default.
  StillLayers& stillLayers() { return still_; }

  void animate(Engine& engine) override;
  void render(Engine& engine) override;

  // The live renderers in drawing order: by sorting layer, then order in
  // layer, then depth-first hierarchy order.
  static std::vector<Renderer*> drawOrder(const Engine& engine);
  static void drawOrder(const Engine& engine, std::vector<Renderer*>& out);
  // The world's triangles for a screen of width x height pixels through
  // `camera` (no camera: nothing). What render() draws. With `marks`, where
  // each renderer's geometry ends.
  static void buildWorld(const Engine& engine, const Camera* camera, int width, int height, GeometryBatch& batch,
                         std::vector<BatchMark>* marks = nullptr);

 private:
  SDL_Renderer* renderer_ = nullptr;
  bool drawEveryFrame_ = true;
  GeometryBatch batch_;  // reused frame to frame
  std::vector<BatchMark> marks_;
  StillLayers still_;
};

}  // namespace engine
