#include "engine/render/ui/UISystem.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Geometry.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/ui/Button.h"
#include "engine/render/ui/Canvas.h"
#include "engine/render/ui/FontLibrary.h"
#include "engine/render/ui/Image.h"
#include "engine/render/ui/RectTransform.h"
#include "engine/render/ui/Slider.h"
#include "engine/render/ui/Text.h"

namespace engine {

namespace {

uint64_t keyOf(const Tracked& t) {
  const HandleId id = t.handleId();
  return (uint64_t(id.index) << 32) | id.generation;
}

// Live canvases in drawing order: lowest sortingOrder first, then hierarchy order.
void canvasesInOrder(Engine& engine, std::vector<Canvas*>& out) {
  out.clear();
  for (Canvas* c : engine.activeComponents<Canvas>())
    if (c->isLive() && !c->object().isDestroyed()) out.push_back(c);
  // A stable insertion sort: a scene has a handful of canvases, and
  // std::stable_sort would take a buffer from the heap on every call.
  for (size_t i = 1; i < out.size(); ++i)
    for (size_t k = i; k > 0 && out[k]->sortingOrder < out[k - 1]->sortingOrder; --k) std::swap(out[k], out[k - 1]);
}

// Every object of a canvas in drawing order (parents before children, earlier
// siblings first) with its layout; inactive subtrees and nested canvases (drawn
// as layers of their own) are left out.
template <class F>
void walkCanvasFrom(SceneObject& o, const UiLayout& layout, F& fn) {
  fn(o, layout);
  for (SceneObject* child : o.children()) {
    if (!child->activeSelf() || child->isDestroyed() || child->getComponent<Canvas>()) continue;
    walkCanvasFrom(*child, uiChildLayout(layout, *child), fn);
  }
}
template <class F>
void walkCanvas(Canvas& canvas, F&& fn) {
  walkCanvasFrom(canvas.object(), canvas.layout(), fn);
}

Button* liveButtonOf(const SceneObject& o) {
  Button* found = nullptr;
  o.forEachComponent<Button>([&](Button& b) {
    if (!found && b.isLive()) found = &b;
  });
  return found;
}

bool takesPointer(const SceneObject& o) {
  if (liveButtonOf(o)) return true;
  bool takes = false;
  o.forEachComponent<Image>([&](Image& i) { takes = takes || (i.isLive() && i.raycastTarget); });
  return takes;
}

// The live button an element belongs to: its own, or the nearest one above it
// on the same canvas.
Button* owningButton(SceneObject& element, const Canvas& canvas) {
  for (SceneObject* o = &element; o; o = o->parent()) {
    if (Button* b = liveButtonOf(*o)) return b;
    if (o == &canvas.object()) break;
  }
  return nullptr;
}

Color multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The outline of a rounded rect or an ellipse filling `r` (pixels, bottom-left origin).
// Written into `pts` (cleared first), kept by the caller between shapes.
void shapeOutline(const UiRect& r, ImageShape shape, float radius, std::vector<Vec2>& pts) {
  pts.clear();
  if (shape == ImageShape::Ellipse) {
    const Vec2 c = r.center(), half = r.size() * 0.5f;
    const int n = std::clamp(static_cast<int>(std::max(half.x, half.y) / 2.f), 8, 64) * 4;
    for (int i = 0; i < n; ++i) {
      const float a = 2 * kPi * i / n;
      pts.push_back(c + Vec2(std::cos(a), std::sin(a)) * half);
    }
    return;
  }
  const float rad = std::clamp(radius, 0.f, std::min(r.w, r.h) * 0.5f);
  const int segments = std::clamp(static_cast<int>(rad / 2.f), 2, 24);
  const Vec2 lo = r.min() + Vec2(rad), hi = r.max() - Vec2(rad);
  // Corner centres counter-clockwise from the bottom-right, each with its arc's start angle.
  const Vec2 centres[4] = {{hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}, {lo.x, lo.y}};
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i <= segments; ++i) {
      const float a = (c - 1) * 0.5f * kPi + 0.5f * kPi * i / segments;
      pts.push_back(centres[c] + Vec2(std::cos(a), std::sin(a)) * rad);
    }
}

void appendShape(GeometryBatch& batch, const UiRect& r, ImageShape shape, float radius, const Color& color) {
  if (r.w <= 0 || r.h <= 0 || color.a <= 0) return;
  if (shape == ImageShape::Rect || (shape == ImageShape::Rounded && radius <= 0))
    batch.rect(r.min(), r.max(), color);
  else {
    static std::vector<Vec2> outline;  // drawing runs on one thread; kept so a frame allocates nothing
    shapeOutline(r, shape, radius, outline);
    batch.polygon(outline, color);
  }
}

// A sprite's drawing fitted to `r`: stretched, or whole and centred.
void appendFittedSprite(GeometryBatch& batch, const Sprite& sprite, const UiRect& r, bool preserveAspect,
                        const Color& tint) {
  const Vec2 size = sprite.size();
  if (size.x <= 0 || size.y <= 0 || r.w <= 0 || r.h <= 0) return;
  Vec2 scale = r.size() / size;
  if (preserveAspect) scale = Vec2(std::min(scale.x, scale.y));
  const Vec2 origin = r.center() - (sprite.boundsMin() + size * 0.5f) * scale;
  Mat4 m(1.f);
  m[0][0] = scale.x;
  m[1][1] = scale.y;
  m[3][0] = origin.x;
  m[3][1] = origin.y;
  appendSprite(batch, sprite, m, tint);
}

}  // namespace

// Room for every canvas a scene shows, taken once, so that the first hit test
// or draw over a canvas that joined later allocates nothing in its frame.
UISystem::UISystem() {
  hitCanvases_.reserve(64);
  drawCanvases_.reserve(64);
}

UISystem::~UISystem() { releaseTextures(); }

void UISystem::setRenderer(SDL_Renderer* renderer) {
  if (renderer == renderer_) return;
  releaseTextures();
  renderer_ = renderer;
}

void UISystem::releaseTextures() {
  for (auto& [key, t] : textures_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  textures_.clear();
  canvasStates_.clear();  // their pictures and copies name those textures
  textureOwner_ = nullptr;
}

static bool anyModalCanvas(Engine& engine) {
  for (Canvas* c : engine.activeComponents<Canvas>())
    if (c->modal && c->isLive() && !c->object().isDestroyed()) return true;
  return false;
}

bool UISystem::modalActive() const { return Engine::exists() && anyModalCanvas(Engine::current()); }

UISystem::Hit UISystem::hitAt(Engine& engine, Vec2 position, bool beneathModal) const {
  std::vector<Canvas*>& canvases = hitCanvases_;
  canvasesInOrder(engine, canvases);
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    Canvas& canvas = **it;
    if (beneathModal && canvas.modal) continue;
    SceneObject* top = nullptr;
    walkCanvas(canvas, [&](SceneObject& o, const UiLayout& layout) {
      if (takesPointer(o) && layout.screenRect().contains(position)) top = &o;  // later draws on top
    });
    if (top) return Hit{top, owningButton(*top, canvas), canvas.modal};
    // A modal overlay covers the whole screen, elements or not.
    if (canvas.modal) return Hit{nullptr, nullptr, true};
  }
  return {};
}

SceneObject* UISystem::hitTest(Engine& engine, Vec2 position) const { return hitAt(engine, position).element; }

SceneObject* UISystem::hitTestBeneathModal(Vec2 position) const {
  return Engine::exists() ? hitAt(Engine::current(), position, true).element : nullptr;
}

SceneObject* UISystem::hitTest(Vec2 position) const {
  return Engine::exists() ? hitTest(Engine::current(), position) : nullptr;
}

Vec2 UISystem::screenCenter(const SceneObject& object) const {
  if (auto layout = uiLayoutOf(object)) return layout->screenRect().center();
  Log::warning("UI: " + object.path() + " is not on a canvas; it has no screen centre");
  return {0, 0};
}

void UISystem::input(Engine& engine) {
  const Pointer raw = engine.rawPointer();
  Pointer& game = engine.pointer();
  engine.forEachActive<Slider>([](Slider& s) { s.applyFill(); });
  const bool modalBefore = anyModalCanvas(engine);

  // A press we never saw end (the pointer source lost it) ends without a click.
  if (pressHeld_ && !raw.down && !raw.pressedThisFrame && !raw.releasedThisFrame) {
    if (Button* b = pressedButton_.get()) b->pressed_ = false;
    pressedButton_.reset();
    pressHeld_ = pressOverUI_ = modalPress_ = false;
  }

  if (raw.pressedThisFrame) {
    if (Button* b = pressedButton_.get()) b->pressed_ = false;
    const Hit hit = hitAt(engine, raw.position);
    pressHeld_ = true;
    pressOverUI_ = hit.element != nullptr;
    modalPress_ = modalBefore || hit.onModal;
    pressedButton_ = hit.button && hit.button->interactable ? hit.button : nullptr;
    if (Button* b = pressedButton_.get()) b->pressed_ = true;
  }

  // Decided before the release below: the release that ends a modal press is
  // hidden too, even when its click closes the overlay.
  const bool mask = modalBefore || modalPress_;

  if (raw.releasedThisFrame && pressHeld_) {
    Button* pressed = pressedButton_.get();
    pressedButton_.reset();
    pressHeld_ = pressOverUI_ = modalPress_ = false;
    if (pressed) {
      pressed->pressed_ = false;
      const Hit hit = hitAt(engine, raw.position);
      if (hit.button == pressed && pressed->isLive() && pressed->interactable) pressed->click();
    }
  }

  masked_ = mask;
  if (mask) {
    game.pressedThisFrame = game.releasedThisFrame = game.down = false;
    game.position = lastGamePosition_;
  } else {
    lastGamePosition_ = game.position;
  }
}

SDL_Renderer* UISystem::rendererFor(const Engine& engine) const {
  if (renderer_) return renderer_;
  const RenderSystem* world = engine.system<RenderSystem>();
  return world ? world->renderer() : nullptr;
}

void UISystem::render(Engine& engine) {
  // Once the world's renderer draws the UI after the world, this hook leaves it alone.
  if (drawnByWorld_) return;
  // Nor does it draw with the world's renderer at all: the world's render
  // draws the canvases over the world itself (an earlier draw here would be
  // cleared away), and leaves a frame it does not draw undrawn.
  if (const RenderSystem* world = engine.system<RenderSystem>();
      world && (!renderer_ || renderer_ == world->renderer()))
    return;
  if (SDL_Renderer* r = rendererFor(engine)) {
    inHook_ = true;
    drawCanvases(engine, r);
    inHook_ = false;
  }
}

void UISystem::drawCanvases(Engine& engine, SDL_Renderer* renderer) {
  if (!inHook_) drawnByWorld_ = true;
  if (!renderer) return;
  if (renderer != textureOwner_) {  // textures belong to the renderer that made them
    releaseTextures();
    textureOwner_ = renderer;
  }
  SDL_BlendMode previous = SDL_BLENDMODE_NONE;
  SDL_GetRenderDrawBlendMode(renderer, &previous);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);

  // The tint of each live button's graphic (a later button on the same graphic wins).
  auto& tints = tints_;
  tints.clear();
  for (Button* b : engine.activeComponents<Button>())
    if (b->isLive())
      if (Image* g = b->graphic()) tints.emplace_back(g, b->tint());
  std::stable_sort(tints.begin(), tints.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  auto tintOf = [&](const Image* image) -> const Color* {
    auto it = std::upper_bound(tints.begin(), tints.end(), image,
                               [](const Image* i, const auto& t) { return i < t.first; });
    return it != tints.begin() && (it - 1)->first == image ? &(it - 1)->second : nullptr;
  };
  engine.forEachActive<Slider>([](Slider& s) { s.applyFill(); });

  const int screenHeight = engine.screenHeight();
  const float canvasScale = Canvas::scaleFor(engine.screenWidth(), screenHeight);
  for (auto& [key, t] : textures_) t.used = false;
  for (auto& [key, state] : canvasStates_) state.used = false;
  canvasesPut_ = 0;
  const bool keep = keepStill_ && KeptPicture::canKeep(renderer);

  canvasesInOrder(engine, drawCanvases_);
  for (Canvas* canvas : drawCanvases_) {
    CanvasDrawing& drawing = drawing_;
    drawing.clear();
    GeometryBatch& batch = drawing.batch;
    walkCanvas(*canvas, [&](SceneObject& o, const UiLayout& layout) {
      const UiRect screen = layout.screenRect();
      o.forEachComponent<Component>([&](Component& component) {
        Component* c = &component;
        if (!c->isLive()) return;
        if (auto* image = componentCast<Image>(c)) {
          Color color = image->color();
          if (const Color* tint = tintOf(image)) color = multiply(color, *tint);
          if (const Sprite* sprite = image->sprite.get()) {
            appendFittedSprite(batch, *sprite, screen, image->preserveAspect, color);
            return;
          }
          const float pixels = std::abs(layout.toScreen.scale.y);
          const float radius = image->cornerRadius * pixels;
          const float inset = std::min(image->outlineWidth * pixels, std::min(screen.w, screen.h) * 0.5f);
          if (inset > 0) {
            // The outline is the whole shape in its colour with the fill inset over it.
            Color outlineColor = image->outlineColor;
            outlineColor.a *= color.a;
            appendShape(batch, screen, image->shape, radius, outlineColor);
            const UiRect in{screen.x + inset, screen.y + inset, screen.w - 2 * inset, screen.h - 2 * inset};
            appendShape(batch, in, image->shape, radius - inset, color);
          } else {
            appendShape(batch, screen, image->shape, radius, color);
          }
        } else if (auto* text = componentCast<Text>(c)) {
          TextCopy copy;
          if (prepareText(*text, layout, canvasScale, renderer, screenHeight, copy)) {
            copy.batchEnd = static_cast<int>(batch.indices.size());  // what is beneath the text first
            drawing.texts.push_back(copy);
          }
        }
      });
    });

    CanvasState& state = canvasStates_[keyOf(*canvas)];
    state.used = true;
    bool put = false;
    if (keep && !drawing.empty()) {
      if (state.picture.kept() && state.kept.same(drawing)) {
        put = true;
      } else if (state.previous.same(drawing)) {
        // The same two frames running: kept from now on, while it stays so.
        put = state.picture.keep(renderer, [&] { drawDrawing(drawing, renderer, screenHeight); });
        if (put) {
          state.kept.batch = drawing.batch;
          state.kept.texts = drawing.texts;
          ++canvasKeeps_;
        } else {
          state.kept.clear();
        }
      }
    }
    if (put) {
      state.picture.put(renderer);
      ++canvasesPut_;
    } else {
      drawDrawing(drawing, renderer, screenHeight);
    }
    std::swap(state.previous, drawing);
  }
  for (auto it = canvasStates_.begin(); it != canvasStates_.end();)
    it = it->second.used ? std::next(it) : canvasStates_.erase(it);

  // Textures of texts that are gone.
  for (auto it = textures_.begin(); it != textures_.end();) {
    const HandleId id{static_cast<uint32_t>(it->first >> 32), static_cast<uint32_t>(it->first & 0xffffffffu)};
    if (!it->second.used && !detail::resolveHandle(id)) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
  SDL_SetRenderDrawBlendMode(renderer, previous);
}

std::string UISystem::boundedText(const Text& text, TTF_Font* font, int pixelSize, int wrapWidth, bool multiline) {
  const uint64_t key = keyOf(text);
  auto warnOnce = [&](const std::string& why) {
    if (textWarned_.insert(key).second) Log::warning("UI: the text of " + text.object().path() + " " + why);
  };
  // At most kMaxCharacters characters (UTF-8 sequences), cut at a character's start.
  const std::string& full = text.text();
  size_t characters = 0, cut = full.size();
  for (size_t i = 0; i < full.size(); ++i) {
    if ((static_cast<unsigned char>(full[i]) & 0xc0) == 0x80) continue;
    if (characters++ == Text::kMaxCharacters) {
      cut = i;
      break;
    }
  }
  std::string shown = full.substr(0, cut);
  if (cut < full.size())
    warnOnce("has more than " + std::to_string(Text::kMaxCharacters) + " characters; only the first are drawn");
  // The picture's size, measured before it is made: one line's width by the
  // lines it takes (a wrapped text as many as its width needs).
  int64_t width = 0, height = 0;
  const int64_t lineSkip = std::max(1, TTF_FontLineSkip(font));
  if (!multiline) {
    int w = 0, h = 0;
    TTF_SizeUTF8(font, shown.c_str(), &w, &h);
    width = w, height = std::max<int64_t>(h, lineSkip);
  } else {
    int64_t lines = 0;
    size_t start = 0;
    for (;;) {
      const size_t end = shown.find('\n', start);
      const std::string line = shown.substr(start, end == std::string::npos ? std::string::npos : end - start);
      int w = 0, h = 0;
      if (!line.empty()) TTF_SizeUTF8(font, line.c_str(), &w, &h);
      if (wrapWidth > 0) {
        lines += std::max<int64_t>(1, (w + wrapWidth - 1) / wrapWidth);
        width = wrapWidth;
      } else {
        ++lines;
        width = std::max<int64_t>(width, w);
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
    height = lines * lineSkip;
  }
  if (width * height > Text::kMaxPixels) {
    warnOnce("would be drawn " + std::to_string(width) + "x" + std::to_string(height) + " pixels at size " +
             std::to_string(pixelSize) + ", more than " + std::to_string(Text::kMaxPixels) + "; it is not drawn");
    return {};
  }
  return shown;
}

void UISystem::drawDrawing(const CanvasDrawing& drawing, SDL_Renderer* renderer, int screenHeight) {
  int from = 0;
  for (const TextCopy& t : drawing.texts) {
    drawing.batch.draw(renderer, screenHeight, from, t.batchEnd);
    from = t.batchEnd;
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(t.texture, t.r, t.g, t.b);
    SDL_SetTextureAlphaMod(t.texture, t.a);
    copyTexture(renderer, t.texture, t.textureW, t.textureH, t.x, t.y, t.w, t.h);
  }
  drawing.batch.draw(renderer, screenHeight, from, static_cast<int>(drawing.batch.indices.size()));
}

bool UISystem::prepareText(Text& text, const UiLayout& layout, float canvasScale, SDL_Renderer* renderer,
                           int screenHeight, TextCopy& copy) {
  // The texture is made at the canvas's scale only; an element's own scale
  // (a pop-in animation) stretches it, so animating never re-renders.
  const int pixelSize = FontLibrary::clampSize(static_cast<int>(std::lround(text.fontSize * canvasScale)));
  const int column = static_cast<int>(text.alignment) % 3;  // 0 left, 1 centre, 2 right
  const int row = static_cast<int>(text.alignment) / 3;     // 0 upper, 1 middle, 2 lower
  const bool multiline = text.wrap || text.text().find('\n') != std::string::npos;
  // Clamped as a float first: a rect nested in stretched parents can be wider than an int.
  const int wrapWidth = text.wrap ? static_cast<int>(std::clamp(layout.rect.w * canvasScale, 1.f, 1e6f)) : 0;

  TextTexture& t = textures_[keyOf(text)];
  t.used = true;
  if (t.text != text.text() || t.pixelSize != pixelSize || t.bold != text.bold || t.wrapWidth != wrapWidth ||
      t.align != column || (!t.texture && !t.refused && !text.text().empty())) {
    if (t.texture) SDL_DestroyTexture(t.texture);
    t = TextTexture{nullptr, 0, 0, text.text(), pixelSize, text.bold, wrapWidth, column, true};
    TTF_Font* font = text.text().empty() ? nullptr : FontLibrary::instance().font(pixelSize, text.bold);
    const std::string shown = font ? boundedText(text, font, pixelSize, wrapWidth, multiline) : std::string();
    t.refused = font && shown.empty();
    if (font && !shown.empty()) {
      const SDL_Color white{255, 255, 255, 255};
      SDL_Surface* surface = nullptr;
      if (multiline) {
        TTF_SetFontWrappedAlign(font, column == 0 ? TTF_WRAPPED_ALIGN_LEFT
                                                  : column == 1 ? TTF_WRAPPED_ALIGN_CENTER : TTF_WRAPPED_ALIGN_RIGHT);
        surface = TTF_RenderUTF8_Blended_Wrapped(font, shown.c_str(), white, static_cast<Uint32>(wrapWidth));
      } else {
        surface = TTF_RenderUTF8_Blended(font, shown.c_str(), white);
      }
      if (surface) {
        t.texture = SDL_CreateTextureFromSurface(renderer, surface);
        t.serial = ++textureSerial_;
        t.width = surface->w;
        t.height = surface->h;
        SDL_FreeSurface(surface);
      }
      if (!t.texture) Log::warning("UI: cannot draw the text of " + text.object().path() + ": " + SDL_GetError());
      ++text.textureRenders_;
    }
  }
  if (!t.texture) return false;

  const Color& c = text.color();
  auto u8 = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  copy.texture = t.texture;
  copy.serial = t.serial;
  copy.r = u8(c.r), copy.g = u8(c.g), copy.b = u8(c.b), copy.a = u8(c.a);

  const UiRect screen = layout.screenRect();
  const Vec2 own = glm::abs(layout.toScreen.scale) / canvasScale;  // the element's own scale
  const float w = t.width * own.x, h = t.height * own.y;
  float x = screen.x;
  if (column == 1) x = screen.x + (screen.w - w) * 0.5f;
  if (column == 2) x = screen.x + screen.w - w;
  float top = 0;  // bottom-left origin: the text's upper edge
  if (row == 0) top = screen.y + screen.h;
  if (row == 1) top = screen.y + (screen.h + h) * 0.5f;
  if (row == 2) top = screen.y + h;
  copy.x = x, copy.y = static_cast<float>(screenHeight) - top, copy.w = w, copy.h = h;
  copy.textureW = t.width, copy.textureH = t.height;
  return true;
}

}  // namespace engine
