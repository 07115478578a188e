/*
 * Turns messages into single printable lines, echoes them on standard error and keeps the recent
 * ones in memory. The level helpers all go through write(), which stamps the frame, escapes and
 * cuts the text, echoes it if the level allows, then stores it. The line store, frame source and
 * echo settings live in one function-local static, built on first use and shared by all callers.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace engine {
namespace {
struct LogState {
  RecentRecords<LogLine> lines;
  std::function<uint64_t()> frameSource;
  bool echo = true;
  LogLevel echoLevel = LogLevel::Info;
};
LogState& state() {
  static LogState s;
  return s;
}
// The length of the UTF-8 sequence starting at text[i], or 0 when the bytes
// there are not one (overlong forms, surrogates and values past U+10FFFF are not).
size_t utf8Length(std::string_view text, size_t i) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = at(i);
  size_t n = 0;
  uint32_t cp = 0;
  // Lead bytes 0xc0 and 0xc1 could only begin overlong forms, so two-byte sequences start at 0xc2
  // and need no range check below.
  if (c >= 0xc2 && c <= 0xdf) n = 2, cp = c & 0x1f;
  else if (c >= 0xe0 && c <= 0xef) n = 3, cp = c & 0x0f;
  else if (c >= 0xf0 && c <= 0xf4) n = 4, cp = c & 0x07;
  else return 0;
  // Must come before the loop, which reads up to n - 1 bytes past i.
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((at(i + k) & 0xc0) != 0x80) return 0;
    // Each continuation byte adds six bits: e2 82 ac gives 0x2, then 0x82, then 0x20ac.
    cp = (cp << 6) | (at(i + k) & 0x3f);
  }
  if ((n == 3 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) || (n == 4 && (cp < 0x10000 || cp > 0x10ffff)))
    return 0;
  return n;
}
}  // namespace

std::string printable(std::string_view text, size_t max) {
  std::string out;
  out.reserve(std::min(text.size(), max) + 3);
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char piece[8];
    size_t len = 1;
    std::string_view add;
    if (c == '\n' || c == '\t' || c == '\r') {
      piece[0] = '\\';
      piece[1] = c == '\n' ? 'n' : c == '\t' ? 't' : 'r';
      add = std::string_view(piece, 2);
    } else if (c < 0x20 || c == 0x7f || c >= 0x80) {
      // An invalid byte is escaped alone and the scan resumes at the next one, so valid text after
      // it is kept.
      const size_t n = c >= 0x80 ? utf8Length(text, i) : 0;
      if (n > 0) {
        len = n;
        add = text.substr(i, n);
      } else {
        std::snprintf(piece, sizeof piece, "\\x%02x", c);
        add = std::string_view(piece, 4);
      }
    } else {
      add = text.substr(i, 1);
    }
    // A piece goes in whole or not at all, which keeps characters and escapes intact. The dots
    // come on top of max: with max 60, a 61-byte plain text becomes 63 bytes.
    if (out.size() + add.size() > max) {
      out += "...";
      return out;
    }
    out += add;
    i += len;
  }
  return out;
}

std::string quote(std::string_view text) { return "\"" + printable(text, 60) + "\""; }

const char* logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Log::write(LogLevel level, std::string_view text) {
  auto& s = state();
  const uint64_t frame = s.frameSource ? s.frameSource() : 0;
  // One line each, whatever a message quotes: no control character reaches
  // the terminal and no line holds megabytes.
  std::string line = printable(text, kMaxLineBytes);
  if (s.echo && static_cast<int>(level) >= static_cast<int>(s.echoLevel)) {
    std::fprintf(stderr, "[%s] %s\n", logLevelName(level), line.c_str());
  }
  // The move empties line, so this has to follow the echo.
  s.lines.push_back({frame, level, std::move(line)});
}

void Log::info(std::string_view text) { write(LogLevel::Info, text); }
void Log::warning(std::string_view text) { write(LogLevel::Warning, text); }
void Log::error(std::string_view text) { write(LogLevel::Error, text); }
const RecentRecords<LogLine>& Log::lines() { return state().lines; }
bool Log::contains(std::string_view text) {
  // Stored lines are already escaped and cut, so a message logged with a real newline matches only
  // text that spells it as a backslash and n.
  for (const auto& l : state().lines)
    if (l.text == text) return true;
  return false;
}
void Log::clear() { state().lines.clear(); }
void Log::setFrameSource(std::function<uint64_t()> source) { state().frameSource = std::move(source); }
void Log::setEcho(bool toStderr) { state().echo = toStderr; }
void Log::setEchoLevel(LogLevel lowest) { state().echoLevel = lowest; }

}  // namespace engine
