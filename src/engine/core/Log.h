#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/RecentRecords.h"

namespace engine {

enum class LogLevel { Info, Warning, Error };

// Text from files and the command line made safe for a message: control
// characters (C0 and DEL) and bytes that are not UTF-8 are written as "\n",
// "\t", "\r" or "\x1b"; valid UTF-8 is kept. Cut to at most `max` bytes of the
// result (never inside a character or an escape), with "..." added.
std::string printable(std::string_view text, size_t max = static_cast<size_t>(-1));
// printable(text, 60) in double quotes: how messages quote a name or a value.
std::string quote(std::string_view text);
const char* logLevelName(LogLevel level);  // "info", "warning", "error"

struct LogLine {
  uint64_t frame = 0;
  LogLevel level = LogLevel::Info;
  std::string text;
};

// The process-wide log: the most recent lines (10,000) kept in memory for
// tests and the state dump, and every line echoed on standard error from the
// echo level up (every line by default; the program echoes information lines
// only with --verbose). Every line is kept and echoed as printable(text,
// kMaxLineBytes): one line, at most about 4,000 bytes.
class Log {
 public:
  static constexpr size_t kMaxLineBytes = 4000;
  static void info(std::string_view text);
  static void warning(std::string_view text);
  static void error(std::string_view text);
  static void write(LogLevel level, std::string_view text);

  // The most recent lines; lines().dropped() tells how many older ones went.
  static const RecentRecords<LogLine>& lines();
  static bool contains(std::string_view text);  // any line equal to text
  static void clear();
  // Lines are stamped with the number this returns (the engine's frame count).
  static void setFrameSource(std::function<uint64_t()> source);
  static void setEcho(bool toStderr);
  // The lowest level echoed on standard error (lines below it are still kept).
  static void setEchoLevel(LogLevel lowest);
};

}  // namespace engine
