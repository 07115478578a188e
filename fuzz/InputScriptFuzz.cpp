// The input-script parser on any text. Beyond "never crashes": a script that
// parses is written back line by line as the recorder writes it
// (formatInputEvent), and that text must parse to the same events, since a
// recorded run is replayed from it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "engine/input/InputScript.h"

using engine::InputScript;

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "input-script fuzz: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::useTempFolder("input-script");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<InputScript> script = InputScript::parse(text, error, "fuzz");
  if (!script) {
    if (error.rfind("fuzz:", 0) != 0) fail("an error without its source and line: " + error);
    return 0;
  }
  if (!error.empty()) fail("a parsed script came with an error: " + error);
  std::string written;
  for (const engine::InputEvent& e : script->events) written += engine::formatInputEvent(e) + "\n";
  const std::optional<InputScript> again = InputScript::parse(written, error, "written");
  if (!again) fail("the written-back script does not parse: " + error + "\n" + written);
  if (again->events.size() != script->events.size()) fail("the written-back script has other events:\n" + written);
  for (size_t i = 0; i < again->events.size(); ++i)
    if (!(again->events[i] == script->events[i]))
      fail("event " + std::to_string(i) + " reads back differently: " + engine::formatInputEvent(script->events[i]));
  return 0;
}
