/*
 * Reads, writes and compares input events in a line-based text format. InputScript::load reads a
 * file and hands its text to parse, which cuts it into lines; parseLine then takes each one apart
 * with a LineReader and fills an InputEvent. formatInputEvent goes the other way, and
 * InputRecorder uses it to append events to an open stream. The quoting in scriptWord and the
 * unquoting in LineReader::object must stay in step, or recordings no longer replay.
 */
#include "engine/input/InputScript.h"

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/store/FileAccess.h"

namespace engine {

// The kind is taken as given. With one other than Down, Move or Up the event still holds the
// position, but formatInputEvent leaves it out.
InputEvent InputEvent::pointer(uint64_t frame, Kind kind, Vec2 position) {
  InputEvent e;
  e.frame = frame;
  e.kind = kind;
  e.position = position;
  return e;
}

InputEvent InputEvent::click(uint64_t frame, std::string object) {
  InputEvent e;
  e.frame = frame;
  e.kind = Kind::Click;
  e.object = std::move(object);
  return e;
}

// An unset arg is not the same as 0: the two compare unequal, and only the 0 is written to the
// line.
InputEvent InputEvent::call(uint64_t frame, std::string object, std::string component, std::string operation,
                            std::optional<int> arg) {
  InputEvent e;
  e.frame = frame;
  e.kind = Kind::Call;
  e.object = std::move(object);
  e.component = std::move(component);
  e.operation = std::move(operation);
  e.arg = arg;
  return e;
}

InputEvent InputEvent::keyPress(uint64_t frame, std::string key) {
  InputEvent e;
  e.frame = frame;
  e.kind = Kind::Key;
  e.key = std::move(key);
  return e;
}

InputEvent InputEvent::focus(uint64_t frame, bool focused) {
  InputEvent e;
  e.frame = frame;
  e.kind = Kind::Focus;
  e.focused = focused;
  return e;
}

bool InputEvent::operator==(const InputEvent& o) const {
  // The source line is where it came from, not what it is.
  return frame == o.frame && kind == o.kind && position == o.position && object == o.object &&
         component == o.component && operation == o.operation && arg == o.arg && key == o.key &&
         focused == o.focused;
}

const char* inputKindName(InputEvent::Kind kind) {
  switch (kind) {
    case InputEvent::Kind::Down: return "down";
    case InputEvent::Kind::Move: return "move";
    case InputEvent::Kind::Up: return "up";
    case InputEvent::Kind::Click: return "click";
    case InputEvent::Kind::Call: return "call";
    case InputEvent::Kind::Key: return "key";
    case InputEvent::Kind::Focus: return "focus";
  }
  // Reached only by a value outside the enum, since each kind returns above.
  return "move";
}

namespace {

// Nine significant digits tell any two floats apart: 0.1f is written as 0.100000001 and reads back
// as the same float.
std::string formatNumber(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

// At least one digit must follow the "#", and nothing but digits: "#12" is an id, "#" and "#1a"
// are not.
bool isObjectId(const std::string& word) {
  if (word.size() < 2 || word[0] != '#') return false;
  for (size_t i = 1; i < word.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(word[i]))) return false;
  return true;
}

// A name read back as something else unquoted: blanks and quotes, and a
// leading "#" that is not an id (it would be read as a bad id or a comment).
bool needsQuotes(const std::string& word) {
  if (word.empty()) return true;
  if (word[0] == '#' && !isObjectId(word)) return true;
  // The bytes are taken as unsigned because isspace is undefined for negative values, which
  // non-ASCII bytes have where char is signed.
  for (unsigned char c : word)
    if (std::isspace(c) || c == '"' || c == '\\') return true;
  return false;
}

// Puts a backslash before each quote and backslash inside the quotes, which LineReader::object
// takes off again: Big "Red" becomes "Big \"Red\"", while Canvas/Panel stays bare.
std::string scriptWord(const std::string& word) {
  if (!needsQuotes(word)) return word;
  std::string out = "\"";
  for (char c : word) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Reads the words of one line; "#" ends the line except where an object is read.
class LineReader {
 public:
  // The reader keeps only a view, so the line's text must outlive it.
  explicit LineReader(std::string_view line) : s_(line) {}

  // True when nothing but blanks or a comment is left.
  bool atEnd() {
    skipBlanks();
    // The "#" counts only where a word would begin. In "key P#1" it is part of the word, because
    // word() reads on to the next blank.
    return i_ >= s_.size() || s_[i_] == '#';
  }

  // The next plain word, or "" at the end of the line.
  std::string word() {
    if (atEnd()) return {};
    const size_t start = i_;
    while (i_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    return std::string(s_.substr(start, i_ - start));
  }

  // An object: a quoted name, "#<id>", "*", or a path. Returns false with
  // `error` set when it is missing or malformed.
  bool object(std::string& out, std::string& error) {
    skipBlanks();
    // A "#" with a blank or nothing after it is a comment, so the object is missing. With anything
    // else after it, it begins an object, and the check further down decides whether that is an
    // id.
    if (i_ >= s_.size() || (s_[i_] == '#' && (i_ + 1 >= s_.size() || std::isspace(static_cast<unsigned char>(s_[i_ + 1]))))) {
      error = "an object (a path or #<id>) is missing";
      return false;
    }
    if (s_[i_] == '"') {
      ++i_;
      out.clear();
      while (i_ < s_.size() && s_[i_] != '"') {
        // A backslash makes the next character literal, so an escaped quote does not end the name.
        // As the last character of the line it is kept, and the name then counts as not closed.
        if (s_[i_] == '\\' && i_ + 1 < s_.size()) ++i_;
        out += s_[i_++];
      }
      if (i_ >= s_.size()) {
        error = "a quoted name is not closed";
        return false;
      }
      ++i_;
      // Without this test, text stuck to the closing quote, as in "Door"Open, would be read as the
      // next word.
      if (i_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[i_]))) {
        error = "a quoted name must be followed by a blank";
        return false;
      }
      if (out.empty()) {
        error = "an object name is empty";
        return false;
      }
      return true;
    }
    const size_t start = i_;
    while (i_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    out = std::string(s_.substr(start, i_ - start));
    // There is a first character to look at: skipBlanks stopped on a non-blank inside the line, so
    // the loop above took at least one.
    if (out[0] == '#') {
      const std::string digits = out.substr(1);
      bool ok = !digits.empty();
      for (unsigned char c : digits) ok = ok && std::isdigit(c);
      if (!ok) {
        error = engine::quote(out) + " is not an object id (ids are numbers, as in \"#12\")";
        return false;
      }
    }
    return true;
  }

 private:
  void skipBlanks() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  std::string_view s_;
  size_t i_ = 0;
};

template <class T>
bool parseWhole(const std::string& word, T& out) {
  if (word.empty()) return false;
  // from_chars skips no blanks and reports overflow through ec. Comparing end with the word's end
  // refuses trailing text: "12" passes, while "12x" stops at the x and fails. For the unsigned
  // frame number "-1" fails as well.
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && end == word.data() + word.size();
}

bool parseCoordinate(const std::string& word, float& out) {
  // The finite test keeps infinities and NaN out of pointer positions, whatever spellings
  // parseFloat takes.
  return parseFloat(word, out) && std::isfinite(out);
}

bool isName(const std::string& word) {
  if (word.empty()) return false;
  for (unsigned char c : word)
    if (!std::isalnum(c) && c != '_') return false;
  return true;
}

// Parses one non-blank line into `e`; returns "" or the reason it is wrong.
std::string parseLine(std::string_view line, InputEvent& e) {
  LineReader r(line);
  const std::string frameWord = r.word();
  if (!parseWhole(frameWord, e.frame))
    return engine::quote(frameWord) + " is not a frame number (a whole number from 0)";
  const std::string kind = r.word();
  if (kind == "down" || kind == "move" || kind == "up") {
    e.kind = kind == "down" ? InputEvent::Kind::Down : kind == "move" ? InputEvent::Kind::Move : InputEvent::Kind::Up;
    const std::string x = r.word(), y = r.word();
    // word() keeps returning "" once the line has run out, so an empty y also covers a missing x.
    if (y.empty()) return kind + " needs a position: <x> <y> in pixels";
    if (!parseCoordinate(x, e.position.x)) return engine::quote(x) + " is not a number";
    if (!parseCoordinate(y, e.position.y)) return engine::quote(y) + " is not a number";
  } else if (kind == "click") {
    e.kind = InputEvent::Kind::Click;
    std::string error;
    if (!r.object(e.object, error)) return "click: " + error;
    // The quotes are gone by now, so a quoted "*" is refused as well.
    if (e.object == "*") return "click needs one object, not *";
  } else if (kind == "call") {
    e.kind = InputEvent::Kind::Call;
    std::string error;
    if (!r.object(e.object, error)) return "call: " + error;
    e.component = r.word();
    e.operation = r.word();
    // Testing the last required word covers a missing component too. In "5 call Door Open" the
    // component becomes "Open" and the operation is empty, which gives this usage message.
    if (e.operation.empty()) return "call needs <object|*> <Component> <operation> [<int>]";
    if (!isName(e.component)) return engine::quote(e.component) + " is not a component type name";
    if (!isName(e.operation)) return engine::quote(e.operation) + " is not an operation name";
    // Without a further word arg stays unset, so the line is written back without a number.
    if (!r.atEnd()) {
      const std::string arg = r.word();
      int v = 0;
      if (!parseWhole(arg, v)) return engine::quote(arg) + " is not a 32-bit whole number";
      e.arg = v;
    }
  } else if (kind == "key") {
    e.kind = InputEvent::Kind::Key;
    e.key = r.word();
    if (e.key.empty()) return "key needs a key name, as in \"Escape\" or \"P\"";
    if (!isName(e.key)) return engine::quote(e.key) + " is not a key name (letters, digits, _)";
  } else if (kind == "focus") {
    e.kind = InputEvent::Kind::Focus;
    const std::string state = r.word();
    if (state != "lost" && state != "gained") return "focus needs \"lost\" or \"gained\"";
    e.focused = state == "gained";
  } else if (kind.empty()) {
    return "an event is missing after the frame number";
  } else {
    return "unknown event " + engine::quote(kind) + " (expected down, move, up, click, call, key or focus)";
  }
  // A trailing comment passes, because atEnd() stops at "#"; any other leftover word makes the
  // line wrong.
  if (!r.atEnd()) return "unexpected " + engine::quote(r.word()) + " at the end of the line";
  return {};
}

}  // namespace

std::string formatInputEvent(const InputEvent& e) {
  // Component, operation and key go out unquoted because parseLine accepts only letters, digits
  // and "_" for them. A call at frame 12 on "Big Door" with argument 3 reads: 12 call "Big Door"
  // Door Open 3.
  std::string out = std::to_string(e.frame) + " " + inputKindName(e.kind);
  switch (e.kind) {
    case InputEvent::Kind::Down:
    case InputEvent::Kind::Move:
    case InputEvent::Kind::Up:
      out += " " + formatNumber(e.position.x) + " " + formatNumber(e.position.y);
      break;
    case InputEvent::Kind::Click: out += " " + scriptWord(e.object); break;
    case InputEvent::Kind::Call:
      out += " " + scriptWord(e.object) + " " + e.component + " " + e.operation;
      if (e.arg) out += " " + std::to_string(*e.arg);
      break;
    case InputEvent::Kind::Key: out += " " + e.key; break;
    case InputEvent::Kind::Focus: out += e.focused ? " gained" : " lost"; break;
  }
  return out;
}

std::optional<InputScript> InputScript::parse(std::string_view text, std::string& error, const std::string& source) {
  InputScript script;
  int lineNo = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    // Without a further line break, pos moves one past the size, which ends the loop. Text that
    // ends in a line break therefore gives one last empty line, skipped below.
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++lineNo;
    // Skipped lines are already counted, so messages give the line as an editor shows it. A
    // carriage return counts as a blank, so lines ending in CR LF read the same.
    if (LineReader(line).atEnd()) continue;
    InputEvent e;
    e.line = lineNo;
    std::string why = parseLine(line, e);
    // Equal frames are allowed and keep their file order. InputSystem::input relies on the order,
    // as it stops at the first event whose frame is still ahead.
    if (why.empty() && !script.events.empty() && e.frame < script.events.back().frame)
      why = "frame " + std::to_string(e.frame) + " comes after frame " + std::to_string(script.events.back().frame) +
            " (events must be in frame order)";
    if (!why.empty()) {
      // The first bad line ends the parse, and the events read before it are dropped with the
      // script.
      error = source + ":" + std::to_string(lineNo) + ": " + why;
      return std::nullopt;
    }
    script.events.push_back(std::move(e));
  }
  error.clear();
  return script;
}

std::optional<InputScript> InputScript::load(const std::string& path, std::string& error) {
  std::string text;
  const ReadResult read = readRegularFile(path, kMaxFileBytes, text);
  if (!read) {
    error = path + ": " +
            (read.status == ReadStatus::Missing || read.status == ReadStatus::Unreadable ? std::string("cannot be read")
                                                                                          : read.error);
    return std::nullopt;
  }
  return parse(text, error, path);
}

// --- recording ------------------------------------------------------------

InputRecorder::~InputRecorder() { close(); }

bool InputRecorder::open(const std::string& path, std::string& error) {
  // A recording still open is closed first, so its stream is not lost when file_ is set again.
  close();
  // A pipe or terminal is written through; a file is replaced by a new one
  // at once (a link: the file it leads to), so a run that dies still leaves
  // its finished frames.
  const int fd = openOutputStream(
      path,
      "# quiver input: <frame> down|move|up <x> <y> | click <object> | call <object|*> <Component> "
      "<operation> [<int>] | key <name> | focus lost|gained\n",
      error);
  if (fd < 0) return false;
  file_ = ::fdopen(fd, "w");
  // On success the stream owns fd and close() releases both. When fdopen fails nothing owns it, so
  // it is closed by hand.
  if (!file_) {
    ::close(fd);
    error = path + ": cannot be created";
    return false;
  }
  path_ = path;
  failed_ = false;
  eventCount_ = 0;
  return true;
}

// Does nothing while no file is open. The line may stay in the stream's buffer until flush() or
// close().
void InputRecorder::write(const InputEvent& event) {
  if (!file_) return;
  std::fputs(formatInputEvent(event).c_str(), file_);
  std::fputc('\n', file_);
  ++eventCount_;
}

void InputRecorder::comment(std::string_view text) {
  if (!file_) return;
  std::string line = "# ";
  // A line break inside the text would put the rest on a line of its own, where it would be parsed
  // as an event.
  for (char c : text) line += c == '\n' ? ' ' : c;
  std::fputs((line + "\n").c_str(), file_);
}

void InputRecorder::flush() {
  // fflush is tried on each call, even after a failure; failed_ only holds the warning to one per
  // recording.
  if (file_ && std::fflush(file_) != 0 && !failed_) {
    failed_ = true;
    Log::warning("input: cannot write the recording " + path_);
  }
}

void InputRecorder::close() {
  // A cleared file_ makes a second call harmless, which open() and the destructor rely on.
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace engine
