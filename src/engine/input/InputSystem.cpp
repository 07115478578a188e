/*
 * Gathers window events and script events into one list per frame and applies them to the engine.
 * handleSdlEvent turns SDL events into InputEvents and queues them through push; input() joins
 * them with pending releases and due script events, then hands each to take(), which applies it
 * and records it if a recorder is set. A click becomes a press now and a release kept in releases_
 * for the next input() call. Window geometry must be set before the SDL events that rely on it
 * arrive, since positions are converted on arrival.
 */
#include "engine/input/InputSystem.h"

#include <SDL.h>

#include <charconv>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Operations.h"
#include "engine/render/ui/UISystem.h"

namespace engine {

namespace {

// Where a click on a UI object presses: the centre of its rect on screen.
std::optional<Vec2> uiClickPoint(Engine& engine, const SceneObject& object) {
  UISystem* ui = engine.system<UISystem>();
  if (!ui) {
    Log::warning("input: no UI to click on");
    return std::nullopt;
  }
  return ui->screenCenter(object);
}

std::string where(const InputEvent& e) {
  return "input: frame " + std::to_string(e.frame) + (e.line ? " (line " + std::to_string(e.line) + ")" : "");
}

}  // namespace

SceneObject* findInputObject(const Engine& engine, const std::string& ref) {
  if (ref.size() > 1 && ref[0] == '#') {
    uint64_t id = 0;
    auto [end, ec] = std::from_chars(ref.data() + 1, ref.data() + ref.size(), id);
    // The whole rest must be a number: "#12" looks up id 12, while "#12x" finds nothing rather
    // than object 12. A lone "#" is looked up as a path.
    if (ec != std::errc() || end != ref.data() + ref.size()) return nullptr;
    return engine.findById(id);
  }
  return engine.findByPath(ref);
}

InputSystem::InputSystem() = default;
InputSystem::~InputSystem() = default;

void InputSystem::setScript(InputScript script) {
  script_ = std::move(script);
  // Playback starts at the first event again. Releases still pending from earlier clicks are kept
  // and go out in the next input().
  next_ = 0;
}

// A click on the script's last line leaves a release pending, so the script counts as finished
// only after the following input() has taken it.
bool InputSystem::scriptFinished() const { return next_ >= script_.events.size() && releases_.empty(); }

void InputSystem::setRecorder(std::unique_ptr<InputRecorder> recorder) { recorder_ = std::move(recorder); }

// The event's own frame does not matter here: input() stamps it with the frame that takes it.
void InputSystem::push(const InputEvent& event) { windowEvents_.push_back(event); }

void InputSystem::setWindowGeometry(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
  windowWidth_ = windowWidth;
  windowHeight_ = windowHeight;
  pixelWidth_ = pixelWidth;
  pixelHeight_ = pixelHeight;
}

void InputSystem::setView(int x, int y, int width, int height) {
  viewSet_ = true;
  viewX_ = x;
  viewY_ = y;
  viewWidth_ = width;
  viewHeight_ = height;
}

bool InputSystem::inView(Vec2 p) const {
  if (!viewSet_) return true;
  // The left and bottom edges belong to the view, the right and top ones do not: with x 100 and
  // width 200, 100 is inside and 300 is outside.
  return p.x >= static_cast<float>(viewX_) && p.x < static_cast<float>(viewX_ + viewWidth_) &&
         p.y >= static_cast<float>(viewY_) && p.y < static_cast<float>(viewY_ + viewHeight_);
}

// With a window of 800x600 and 1600x1200 pixels, both scales are 2, so (100, 50) becomes (200,
// 1200 - 100) = (200, 1100). A window size of 0 gives scale 1 instead of a division by zero.
Vec2 InputSystem::toPixels(float x, float y) const {
  // Window coordinates have y down and may be points rather than pixels.
  const float sx = windowWidth_ > 0 ? static_cast<float>(pixelWidth_) / static_cast<float>(windowWidth_) : 1.f;
  const float sy = windowHeight_ > 0 ? static_cast<float>(pixelHeight_) / static_cast<float>(windowHeight_) : 1.f;
  return {x * sx, static_cast<float>(pixelHeight_) - y * sy};
}

bool InputSystem::handleSdlEvent(const SDL_Event& ev) {
  using K = InputEvent::Kind;
  switch (ev.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // SDL can also report a touch as a mouse event. Those are dropped, or a tap would arrive
      // twice, as the finger cases below handle it.
      if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) return false;
      push(InputEvent::pointer(0, ev.type == SDL_MOUSEBUTTONDOWN ? K::Down : K::Up,
                               toPixels(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y))));
      return true;
    case SDL_MOUSEMOTION:
      if (ev.motion.which == SDL_TOUCH_MOUSEID) return false;
      push(InputEvent::pointer(0, K::Move, toPixels(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y))));
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions are fractions of the window.
      const Vec2 p{ev.tfinger.x * static_cast<float>(pixelWidth_),
                   (1.f - ev.tfinger.y) * static_cast<float>(pixelHeight_)};
      const int64_t id = ev.tfinger.fingerId;
      if (ev.type == SDL_FINGERDOWN) {
        if (finger_) return true;  // one pointer: later fingers are ignored
        finger_ = id;
        push(InputEvent::pointer(0, K::Down, p));
      } else if (finger_ && *finger_ == id) {
        // Only the finger that went down first can free the pointer; another finger's motion or
        // lifting reaches neither branch.
        if (ev.type == SDL_FINGERUP) finger_.reset();
        push(InputEvent::pointer(0, ev.type == SDL_FINGERUP ? K::Up : K::Move, p));
      }
      return true;
    }
    case SDL_KEYDOWN: {
      // A held key repeats its down event; only the first counts as a press.
      if (ev.key.repeat) return false;
      // Key names as SDL gives them, without blanks ("Escape", "P", "LeftAlt").
      std::string name;
      for (const char* c = SDL_GetKeyName(ev.key.keysym.sym); c && *c; ++c)
        if (*c != ' ') name += *c;
      if (name.empty()) return false;
      push(InputEvent::keyPress(0, name));
      return true;
    }
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST || ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        push(InputEvent::focus(0, ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED));
        return true;
      }
      return false;
    default: return false;
  }
}

void InputSystem::input(Engine& engine) {
  const uint64_t frame = engine.time().frameCount;
  // The frame's events gather in a buffer kept from frame to frame, so a frame
  // with pointer events allocates nothing once the buffers have grown.
  std::vector<InputEvent>& due = due_;
  due.clear();
  // The swap leaves releases_ empty before any event is taken. A click taken below can then add
  // its release there without changing the list being walked, and it waits for the next call.
  // Taking releases first also ends one click before the next one presses.
  due.swap(releases_);
  for (auto& e : windowEvents_) {
    due.push_back(e);
    due.back().frame = frame;
  }
  windowEvents_.clear();
  // Events of frames already past are taken too. If the first call comes at frame 5, events for
  // frames 3 and 5 both apply now and are recorded as frame 5.
  while (next_ < script_.events.size() && script_.events[next_].frame <= frame) {
    due.push_back(script_.events[next_++]);
    due.back().frame = frame;
  }
  for (auto& e : due) take(engine, e);
  if (recorder_ && !due.empty()) recorder_->flush();
  // The game sees this frame's pointer; the UI's input hook may mask it next.
  engine.pointer() = engine.rawPointer();
}

void InputSystem::take(Engine& engine, const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::Down:
    case InputEvent::Kind::Move:
    case InputEvent::Kind::Up:
      applyPointer(engine, e.kind, e.position);
      // The position is recorded as it came, before the view's offset is taken off, so a replay
      // passes through applyPointer in the same way.
      if (recorder_) recorder_->write(e);
      break;
    // click() does its own recording, as a press and later a release.
    case InputEvent::Kind::Click: click(engine, e); break;
    case InputEvent::Kind::Call:
      if (recorder_) recorder_->write(e);
      call(engine, e);
      break;
    case InputEvent::Kind::Key:
      if (recorder_) recorder_->write(e);
      engine.keys().pressedThisFrame.push_back(e.key);
      break;
    case InputEvent::Kind::Focus: {
      if (recorder_) recorder_->write(e);
      Keys& keys = engine.keys();
      // Must run before focused is updated, as only a real change raises a flag: a second "focus
      // lost" in a row sets nothing.
      if (keys.focused != e.focused) (e.focused ? keys.focusGainedThisFrame : keys.focusLostThisFrame) = true;
      keys.focused = e.focused;
      break;
    }
  }
}

void InputSystem::applyPointer(Engine& engine, InputEvent::Kind kind, Vec2 position) {
  Pointer& p = engine.rawPointer();
  if (kind == InputEvent::Kind::Down && !inView(position)) {
    // A press on a bar: nothing happens, not even at its release.
    pressOnBar_ = true;
    return;
  }
  // The release belonging to a press outside the view is dropped too, so the game never sees a
  // release without its press.
  if (kind == InputEvent::Kind::Up && pressOnBar_) {
    pressOnBar_ = false;
    return;
  }
  // Clears a flag left by a press outside the view whose release never came. Otherwise this
  // press's own release would be dropped and the pointer would stay down.
  if (kind == InputEvent::Kind::Down) pressOnBar_ = false;
  // The engine's pointer counts from the view's corner: with the view at (100, 0), a press at
  // (150, 40) lands at (50, 40).
  p.position = viewSet_ ? position - Vec2(static_cast<float>(viewX_), static_cast<float>(viewY_)) : position;
  if (kind == InputEvent::Kind::Down) {
    p.down = true;
    p.pressedThisFrame = true;
  } else if (kind == InputEvent::Kind::Up) {
    p.down = false;
    p.releasedThisFrame = true;
  }
}

void InputSystem::click(Engine& engine, const InputEvent& e) {
  SceneObject* target = findInputObject(engine, e.object);
  if (!target) {
    Log::warning(where(e) + ": no object \"" + e.object + "\" to click");
    return;
  }
  // An inactive target only brings a warning; the press still goes to its place on screen.
  if (!target->activeInHierarchy())
    Log::warning(where(e) + ": clicking \"" + e.object + "\", which is inactive");
  std::optional<Vec2> at = uiClickPoint(engine, *target);
  if (!at) return;
  // The UI's point is in the view's pixels; the event is in the screen's.
  if (viewSet_) *at += Vec2(static_cast<float>(viewX_), static_cast<float>(viewY_));
  // Recorded as the press and release it is, so a replay goes through the
  // same hit-testing even if the object has moved by then.
  if (recorder_) recorder_->comment("click " + e.object);
  const InputEvent down = InputEvent::pointer(e.frame, InputEvent::Kind::Down, *at);
  applyPointer(engine, down.kind, down.position);
  if (recorder_) recorder_->write(down);
  // The release keeps the press's point, even if the object moves in between.
  releases_.push_back(InputEvent::pointer(e.frame + 1, InputEvent::Kind::Up, *at));
}

void InputSystem::call(Engine& engine, const InputEvent& e) {
  std::vector<Handle<SceneObject>> targets;
  if (e.object == "*") {
    // Targets are gathered before anything is called, so no operation can change the scene during
    // the walk. Inactive objects are passed over here, whereas one named directly is called
    // whether active or not.
    engine.visit([&](SceneObject& o) {
      if (!o.activeInHierarchy()) return;
      // "SceneObject" stands for the operations every object has, so it needs no component of that
      // type.
      if (e.component == "SceneObject" || o.getComponent(e.component)) targets.emplace_back(&o);
    });
    if (targets.empty()) {
      Log::warning(where(e) + ": no active object carries " + e.component);
      return;
    }
  } else {
    SceneObject* o = findInputObject(engine, e.object);
    if (!o) {
      Log::warning(where(e) + ": no object \"" + e.object + "\" to call");
      return;
    }
    targets.emplace_back(o);
  }
  // An operation may destroy or switch off the next target: each is checked.
  for (auto& h : targets) {
    SceneObject* o = h.get();
    if (!o || o->isDestroyed()) continue;
    std::string error;
    // A failure on one target is logged and the remaining ones are still called.
    if (!callOperation(*o, e.component, e.operation, e.arg, &error)) Log::warning(where(e) + ": " + error);
  }
}

}  // namespace engine
