#pragma once
// JSON as messages show it: pointers to a value, and the library's parse errors.
#include <string>
#include <string_view>

namespace engine {

// `key` as one step of a JSON pointer: "~" is written "~0" and "/" "~1".
std::string jsonPointerToken(std::string_view key);

// A message of the JSON library without the "[json.exception.<kind>.<id>] "
// it starts with: "parse error at line 1, column 5: ...".
std::string_view withoutJsonPrefix(std::string_view what);

}  // namespace engine
