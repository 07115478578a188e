#pragma once
// Replayable input: one pointer event or console call a line, stamped with the
// frame whose input phase applies it.
//
//   <frame> down <x> <y>        press at a pixel (origin bottom-left)
//   <frame> move <x> <y>
//   <frame> up <x> <y>
//   <frame> click <object>      press at the UI object's centre, release next frame
//   <frame> call <object|*> <Component> <operation> [<int>]
//   <frame> key <name>          a key pressed ("Escape", "P")
//   <frame> focus lost|gained   the window lost or got the keyboard focus
//
// <object> is a path from the top level ("Canvas/Panel/Button") or "#<id>" (the
// object's number, as the state dump shows it); a name with spaces is written
// in double quotes. "#" starts a comment, except where it begins an object.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct InputEvent {
  enum class Kind { Down, Move, Up, Click, Call, Key, Focus };

  uint64_t frame = 0;
  Kind kind = Kind::Move;
  Vec2 position{0, 0};    // down, move, up
  std::string object;     // click, call: a path, "#<id>", or "*" (call only)
  std::string component;  // call
  std::string operation;  // call
  std::optional<int> arg; // call
  std::string key;        // key: the key's name
  bool focused = false;   // focus: gained (true) or lost
  int line = 0;           // where it was read (1-based); 0 when made in code

  static InputEvent pointer(uint64_t frame, Kind kind, Vec2 position);
  static InputEvent click(uint64_t frame, std::string object);
  static InputEvent call(uint64_t frame, std::string object, std::string component, std::string operation,
                         std::optional<int> arg = std::nullopt);
  static InputEvent keyPress(uint64_t frame, std::string key);
  static InputEvent focus(uint64_t frame, bool focused);
  bool isPointer() const { return kind == Kind::Down || kind == Kind::Move || kind == Kind::Up; }
  bool operator==(const InputEvent& o) const;
};

const char* inputKindName(InputEvent::Kind kind);

// One event in the text format (no line break). Coordinates are written with
// enough digits to read back bit for bit.
std::string formatInputEvent(const InputEvent& event);

struct InputScript {
  std::vector<InputEvent> events;  // in file order; frames never go down

  // Parses the text format. On a malformed line returns nullopt with `error`
  // set to "<source>:<line>: <reason>".
  static std::optional<InputScript> parse(std::string_view text, std::string& error,
                                          const std::string& source = "input");
  // Reads and parses a file; an unreadable file is an error too.
  static std::optional<InputScript> load(const std::string& path, std::string& error);
  // The largest script load() reads (recordings of long runs are a few MB);
  // a larger file, or one that is not a regular file, is refused.
  static constexpr size_t kMaxFileBytes = 64u << 20;
};

// Writes events in the text format as they happen, stamped with their frame.
// Each frame's lines reach the file at flush(), so a run that dies loses at
// most the frame it was in.
class InputRecorder {
 public:
  InputRecorder() = default;
  ~InputRecorder();
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;

  // Creates (or truncates) the file and writes a header comment. Returns
  // false with `error` set when it cannot be created.
  bool open(const std::string& path, std::string& error);
  bool isOpen() const { return file_ != nullptr; }
  void write(const InputEvent& event);
  void comment(std::string_view text);
  void flush();
  void close();
  int eventCount() const { return eventCount_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  int eventCount_ = 0;
  bool failed_ = false;
};

}  // namespace engine
