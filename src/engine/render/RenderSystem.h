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
    if (renderer != renderer_) still_.release(), runPicture_.clear();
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
  // Above that bottom, a run of renderers whose triangles are the same as in
  // the last drawn frame (the ground, drawn after the moving fireflies) is
  // kept as a picture and put on a window's software screen while it stays
  // the same (KeptPicture, SoftwareRasterShortcut.h); on by default.
  void setKeepStillRuns(bool keep) { keepRuns_ = keep; }
  bool keepsStillRuns() const { return keepRuns_; }
  // How many times a run was kept afresh, and whether the last drawn frame put one.
  uint64_t runKeeps() const { return runKeeps_; }
  bool putRunLastFrame() const { return runPut_; }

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
  // Draws the world's indices [first, end), a still run from its picture.
  void drawAbove(int first, int end, int screenHeight);
  bool keepRuns_ = true;
  uint64_t runKeeps_ = 0;
  bool runPut_ = false;
  // The last drawn frame's world, and the run the picture holds (its
  // vertices, and its indices counted from its first vertex).
  std::vector<GeometryVertex> lastVertices_;
  std::vector<int> lastIndices_;
  std::vector<BatchMark> lastMarks_;
  std::vector<GeometryVertex> runVertices_;
  std::vector<int> runIndices_;
  int runViewW_ = 0, runViewH_ = 0;
  KeptPicture runPicture_;
};

}  // namespace engine
