#pragma once
// The state dump: one JSON object describing a run at the end of a frame, for
// tests and bug reports (its format is in docs/state-dump.md).
#include <nlohmann/json.hpp>
#include <string>

namespace engine {
class Engine;
}

namespace app {

// {"frame", "time", "timeScale", "scene", "store", "storeSaves",
//  "storeSavesDropped", "log", "logDropped", "platform", "objects"} of the
// engine as it is now; `frame` is the number of the frame that ended last.
nlohmann::json stateDump(const engine::Engine& engine);

// Writes `json` (indented) to `path`, creating its folder; the file is
// replaced whole through a temporary file of its own, never left half
// written. A byte that is not UTF-8 in a key or a string is written as
// U+FFFD. Returns "" or what went wrong.
std::string writeJsonFile(const std::string& path, const nlohmann::json& json);

}  // namespace app
