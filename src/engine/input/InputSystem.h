#pragma once
// The pointer's source: the first system of the frame. In each frame's input
// phase it applies, in order, the release of a click asked for in the frame
// before, the window's pointer events gathered since the last frame, and the
// input script's lines for this frame, to Engine::rawPointer(); then it hands
// the result to the game's pointer() (which the UI may mask after it).
// Every event it takes is written to the recorder, stamped with its frame.
//
// Positions come in screen pixels (the whole window or offscreen surface,
// origin bottom-left). When the game's view is a part of the screen (bars
// around it keep its aspect), they are moved into the view's own pixels; a
// press that lands on a bar is dropped with its release, so it does nothing.
// Key presses and focus changes go to Engine::keys().
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/System.h"
#include "engine/input/InputScript.h"

union SDL_Event;

namespace engine {

class InputSystem : public System {
 public:
  InputSystem();
  ~InputSystem() override;

  // Replays `script`: each line in its frame's input phase, in file order.
  void setScript(InputScript script);
  // True once every line of the script (and a click's release) has been applied.
  bool scriptFinished() const;

  // Writes every event taken from now on (owned; null stops recording).
  void setRecorder(std::unique_ptr<InputRecorder> recorder);
  InputRecorder* recorder() const { return recorder_.get(); }

  // A pointer event from the window for the coming frame (its frame is set
  // when it is taken).
  void push(const InputEvent& event);
  // Takes the input events of an SDL event: the left mouse button and mouse
  // motion (the mouse is the touch), the first finger of a touch screen, key
  // presses (not their repeats) and the window's keyboard focus. Mouse events
  // that SDL made from touches are skipped, so a touch counts once. Returns
  // true when the event was taken.
  bool handleSdlEvent(const SDL_Event& event);
  // The window's size in its own coordinates and in drawable pixels, so mouse
  // positions map to pixels with the origin at the bottom-left.
  void setWindowGeometry(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);
  // The game's view inside the screen, in screen pixels from the bottom-left.
  // Until it is set the view is the whole screen and nothing is dropped.
  void setView(int x, int y, int width, int height);
  // Where the view's bottom-left pixel is on the screen ((0, 0) without bars).
  Vec2 viewOrigin() const { return {static_cast<float>(viewX_), static_cast<float>(viewY_)}; }

  void input(Engine& engine) override;

 private:
  void take(Engine& engine, const InputEvent& event);
  void applyPointer(Engine& engine, InputEvent::Kind kind, Vec2 position);
  void click(Engine& engine, const InputEvent& event);
  void call(Engine& engine, const InputEvent& event);
  Vec2 toPixels(float x, float y) const;
  bool inView(Vec2 screen) const;

  InputScript script_;
  size_t next_ = 0;
  std::vector<InputEvent> windowEvents_;
  std::vector<InputEvent> releases_;  // clicks' releases, due in the next frame
  std::vector<InputEvent> due_;       // this frame's events (a buffer kept between frames)
  std::unique_ptr<InputRecorder> recorder_;
  int windowWidth_ = 0, windowHeight_ = 0, pixelWidth_ = 0, pixelHeight_ = 0;
  std::optional<int64_t> finger_;  // the touch being followed
  bool viewSet_ = false;
  int viewX_ = 0, viewY_ = 0, viewWidth_ = 0, viewHeight_ = 0;
  bool pressOnBar_ = false;  // the held press landed on a bar: its release is dropped too
};

// The object an input line names: a path from the top level or "#<id>".
class SceneObject;
SceneObject* findInputObject(const Engine& engine, const std::string& ref);

}  // namespace engine
