#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/System.h"
#include "engine/render/Geometry.h"

struct SDL_Renderer;
typedef struct _TTF_Font TTF_Font;
struct SDL_Texture;

namespace engine {

class Button;
class Canvas;
class Image;
class Text;
class SceneObject;
struct UiLayout;

// The screen-space UI: pointer hit-testing and clicks in the input phase, and
// drawing every live canvas, lowest sortingOrder first, over the world.
//
// Hit-testing runs on the raw pointer. The topmost element under the pointer
// takes a press: the canvas with the higher sortingOrder first, then the one
// drawn later (a later sibling, a child over its parent). Only live Buttons and
// Images with raycastTarget are hit, and never on an inactive object. A press on
// an element inside a button (its label, its icon) belongs to that button. A
// click is a press and a release that both land on the same button.
//
// Modal canvases: while one is live, or while a press that began when one was
// live is held, the game's pointer() is masked: no press, release or down, and
// its position stays where the game last saw it. A modal canvas also stops
// every press from reaching canvases beneath it.
class UISystem : public System {
 public:
  UISystem();
  ~UISystem() override;

  void input(Engine& engine) override;
  void render(Engine& engine) override;

  // Draws with this renderer; without one, with the RenderSystem's (none:
  // nothing drawn). Text textures belong to the renderer they were made with:
  // call releaseTextures() (or set another renderer) before destroying it.
  void setRenderer(SDL_Renderer* renderer);
  SDL_Renderer* renderer() const { return renderer_; }

  // The centre of a UI object's rect in screen pixels (origin bottom-left), as
  // the input script's `click` presses it; (0, 0) with a warning when the object
  // is under no canvas.
  Vec2 screenCenter(const SceneObject& object) const;
  // The element that a press at `position` would land on, or null (nothing
  // there, or blocked by a modal canvas). Without an engine: the current one.
  SceneObject* hitTest(Vec2 position) const;
  SceneObject* hitTest(Engine& engine, Vec2 position) const;
  // The element a press at `position` would land on if no modal canvas were up.
  SceneObject* hitTestBeneathModal(Vec2 position) const;

  // True while a press is held that landed on a UI element.
  bool pressOverUI() const { return pressOverUI_; }
  // True when this frame's game pointer was masked by a modal canvas.
  bool pointerMasked() const { return masked_; }
  bool modalActive() const;

  // Draws every live canvas now with `renderer`, over what is drawn already.
  // The render hook does this, unless the world's renderer calls it after
  // drawing the world: from then on the hook leaves drawing to that call, so
  // the UI is drawn once, on top, whatever order the systems were added in.
  void drawCanvases(Engine& engine, SDL_Renderer* renderer);
  // Frees the cached text textures (they belong to the current renderer).
  void releaseTextures();
  // How many text textures are kept: one per drawn Text, freed after a draw
  // once its Text is gone (removed, or its object destroyed).
  size_t textTextureCount() const { return textures_.size(); }

  // A canvas whose drawing (its triangles, colours, texts and where they go)
  // is the same in two drawn frames running is kept as a picture and put on
  // the screen from then on while it stays the same, where the renderer
  // allows it (KeptPicture, render/SoftwareRasterShortcut.h); any change
  // draws it directly again. On by default; off draws every canvas directly.
  void setKeepStillCanvases(bool keep) { keepStill_ = keep; }
  bool keepsStillCanvases() const { return keepStill_; }
  // How many times a canvas's picture was kept afresh, and how many canvases
  // the last drawn frame put from a kept picture.
  uint64_t canvasKeeps() const { return canvasKeeps_; }
  int canvasesPutLastFrame() const { return canvasesPut_; }

 private:
  struct Hit {
    SceneObject* element = nullptr;
    Button* button = nullptr;  // the button that owns the element, if any
    bool onModal = false;      // landed on (or was blocked by) a modal canvas
  };
  struct TextTexture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    std::string text;
    int pixelSize = 0;
    bool bold = false;
    int wrapWidth = 0;
    int align = 0;
    bool used = false;
    bool refused = false;  // too large to draw: not tried again until it changes
    uint64_t serial = 0;   // which texture this is, never reused
  };
  // A text's texture copied to the screen after the canvas's triangles up to
  // batchEnd.
  struct TextCopy {
    SDL_Texture* texture = nullptr;
    uint64_t serial = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    float x = 0, y = 0, w = 0, h = 0;
    int textureW = 0, textureH = 0;
    int batchEnd = 0;
    bool operator==(const TextCopy&) const = default;
  };
  // What a canvas draws in a frame, in order.
  struct CanvasDrawing {
    GeometryBatch batch;
    std::vector<TextCopy> texts;
    void clear() {
      batch.clear();
      texts.clear();
    }
    bool empty() const { return batch.empty() && texts.empty(); }
    bool same(const CanvasDrawing& o) const { return texts == o.texts && batch.sameDrawing(o.batch); }
  };
  struct CanvasState {
    CanvasDrawing previous;  // the last drawn frame's
    CanvasDrawing kept;      // what the picture holds
    KeptPicture picture;
    bool used = false;
  };

  Hit hitAt(Engine& engine, Vec2 position, bool beneathModal = false) const;
  // Makes (or finds) the text's texture and says where it goes; false when
  // nothing is drawn.
  bool prepareText(Text& text, const UiLayout& layout, float canvasScale, SDL_Renderer* renderer, int screenHeight,
                   TextCopy& copy);
  static void drawDrawing(const CanvasDrawing& drawing, SDL_Renderer* renderer, int screenHeight);
  // The text as drawn: cut to Text::kMaxCharacters, or "" when its picture
  // would be more than Text::kMaxPixels (each warned about once a text).
  std::string boundedText(const Text& text, TTF_Font* font, int pixelSize, int wrapWidth, bool multiline);

  SDL_Renderer* rendererFor(const Engine& engine) const;

  SDL_Renderer* renderer_ = nullptr;
  SDL_Renderer* textureOwner_ = nullptr;
  bool drawnByWorld_ = false, inHook_ = false;
  std::unordered_map<uint64_t, TextTexture> textures_;  // by the Text's handle
  std::unordered_set<uint64_t> textWarned_;              // texts warned about for their size
  // Buffers kept from frame to frame.
  mutable std::vector<Canvas*> hitCanvases_;
  std::vector<Canvas*> drawCanvases_;
  std::vector<std::pair<const Image*, Color>> tints_;
  CanvasDrawing drawing_;  // this frame's canvas, swapped into its state
  std::unordered_map<uint64_t, CanvasState> canvasStates_;  // by the Canvas's handle
  bool keepStill_ = true;
  uint64_t canvasKeeps_ = 0;
  int canvasesPut_ = 0;
  uint64_t textureSerial_ = 0;

  Handle<Button> pressedButton_;
  bool pressHeld_ = false;
  bool pressOverUI_ = false;
  bool modalPress_ = false;
  bool masked_ = false;
  Vec2 lastGamePosition_{0, 0};
};

}  // namespace engine
