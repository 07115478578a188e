#include "engine/core/Log.h"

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
}  // namespace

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
  s.lines.push_back({frame, level, std::string(text)});
  if (s.echo && static_cast<int>(level) >= static_cast<int>(s.echoLevel)) {
    std::fprintf(stderr, "[%s] %.*s\n", logLevelName(level), static_cast<int>(text.size()), text.data());
  }
}

void Log::info(std::string_view text) { write(LogLevel::Info, text); }
void Log::warning(std::string_view text) { write(LogLevel::Warning, text); }
void Log::error(std::string_view text) { write(LogLevel::Error, text); }
const RecentRecords<LogLine>& Log::lines() { return state().lines; }
bool Log::contains(std::string_view text) {
  for (const auto& l : state().lines)
    if (l.text == text) return true;
  return false;
}
void Log::clear() { state().lines.clear(); }
void Log::setFrameSource(std::function<uint64_t()> source) { state().frameSource = std::move(source); }
void Log::setEcho(bool toStderr) { state().echo = toStderr; }
void Log::setEchoLevel(LogLevel lowest) { state().echoLevel = lowest; }

}  // namespace engine
