// The saved-state file's parser on any text. Beyond "never crashes", the
// parser must agree with a plain JSON reading of the same text: a saved state
// is exactly one JSON object whose values are all 32-bit integers (the last of
// a repeated key counts), and what it reads is what the store writes back.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string_view>

#include "FuzzSupport.h"
#include "engine/store/PersistentStore.h"

using engine::PersistentStore;
using Json = nlohmann::json;

namespace {

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "store fuzz: %s (input of %zu bytes)\n", what, text.size());
  std::abort();
}

bool isInt32(const Json& v) {
  if (!v.is_number_integer()) return false;
  return v.is_number_unsigned() ? v.get<uint64_t>() <= INT_MAX
                                : v.get<int64_t>() >= INT_MIN && v.get<int64_t>() <= INT_MAX;
}

// The values of a plain JSON reading when it is a saved state, else false.
// Every value the text holds counts, also one of a key given again later.
bool plainReading(std::string_view text, std::map<std::string, int>& values) {
  if (text.empty() || text.size() > PersistentStore::kMaxFileBytes || text.find('\0') != std::string_view::npos)
    return false;
  bool flat = true;
  const Json::parser_callback_t eachValue = [&](int depth, Json::parse_event_t event, Json& parsed) {
    using E = Json::parse_event_t;
    if ((event == E::object_start || event == E::array_start) && depth > 0) flat = false;
    if (event == E::value && depth == 1 && !isInt32(parsed)) flat = false;
    return true;
  };
  const Json j = Json::parse(text.begin(), text.end(), eachValue, false);
  if (j.is_discarded() || !j.is_object() || !flat) return false;
  for (auto& [k, v] : j.items()) {
    if (!isInt32(v)) return false;
    values[k] = v.get<int>();
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::useTempFolder("store");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const engine::StoreFileContent content = PersistentStore::parseFile(text);
  if (!content.error.empty() && !content.values.empty()) fail("an error came with values", text);
  std::map<std::string, int> expected;
  const bool isSavedState = plainReading(text, expected);
  if (isSavedState != content.error.empty())
    fail(isSavedState ? "a saved state was refused" : "not a saved state, yet read", text);
  if (!isSavedState) return 0;
  if (content.values != expected) fail("the values differ from the JSON reading", text);
  // Written back the way the store writes its file, it reads the same.
  Json back = Json::object();
  for (auto& [k, v] : content.values) back[k] = v;
  const engine::StoreFileContent again =
      PersistentStore::parseFile(back.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
  if (!again.error.empty() || again.values != content.values) fail("the written-back file reads differently", text);
  return 0;
}
