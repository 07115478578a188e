#pragma once
// The pointer's source: the first system of the frame. In each frame's input
// phase it applies, in order, the release of a click asked for in the frame
// before, the window's pointer events gathered since the last frame, and the
// input script's lines for this frame, to Engine::rawPointer(); then it hands
// the result to the game's pointer() (which the UI may mask after it).
// Every event it takes is written to the recorder, stamped with its frame.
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
  // Takes the pointer events of an SDL event: the left mouse button and mouse
  // motion (the mouse is the touch), and the first finger of a touch screen.
  // Mouse events that SDL made from touches are skipped, so a touch counts
  // once. Returns true when the event was a pointer event.
  bool handleSdlEvent(const SDL_Event& event);
  // The window's size in its own coordinates and in drawable pixels, so mouse
  // positions map to pixels with the origin at the bottom-left.
  void setWindowGeometry(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);

  void input(Engine& engine) override;

 private:
  void take(Engine& engine, const InputEvent& event);
  void applyPointer(Engine& engine, InputEvent::Kind kind, Vec2 position);
  void click(Engine& engine, const InputEvent& event);
  void call(Engine& engine, const InputEvent& event);
  Vec2 toPixels(float x, float y) const;

  InputScript script_;
  size_t next_ = 0;
  std::vector<InputEvent> windowEvents_;
  std::vector<InputEvent> releases_;  // clicks' releases, due in the next frame
  std::unique_ptr<InputRecorder> recorder_;
  int windowWidth_ = 0, windowHeight_ = 0, pixelWidth_ = 0, pixelHeight_ = 0;
  std::optional<int64_t> finger_;  // the touch being followed
};

// The object an input line names: a path from the top level or "#<id>".
class SceneObject;
SceneObject* findInputObject(const Engine& engine, const std::string& ref);

}  // namespace engine
