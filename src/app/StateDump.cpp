#include "app/StateDump.h"

#include <filesystem>

#include "app/Modules.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/store/FileAccess.h"
#include "engine/store/PersistentStore.h"

namespace app {

using nlohmann::json;

json stateDump(const engine::Engine& engine) {
  const engine::Time& t = engine.time();
  json log = json::array();
  for (const auto& line : engine::Log::lines())
    log.push_back({{"frame", line.frame}, {"level", engine::logLevelName(line.level)}, {"text", line.text}});

  json store = json::object();
  json saves = json::array();
  uint64_t savesDropped = 0;
  if (auto* s = engine.system<engine::PersistentStore>()) {
    for (const auto& [key, value] : s->values()) store[key] = value;
    for (uint64_t f : s->saveFrames()) saves.push_back(f);
    savesDropped = s->saveFrames().dropped();
  }
  auto* platform = engine.system<engine::Platform>();

  json out = json::object();
  out["frame"] = t.frameCount > 0 ? json(t.frameCount - 1) : json(nullptr);
  out["time"] = t.time;
  out["timeScale"] = t.timeScale;
  out["timeHeld"] = t.held;
  out["scene"] = engine.activeSceneName();
  out["store"] = std::move(store);
  out["storeSaves"] = std::move(saves);
  out["storeSavesDropped"] = savesDropped;
  out["log"] = std::move(log);
  out["logDropped"] = engine::Log::lines().dropped();
  out["platform"] = platform ? platform->toJson() : json::object();
  out["objects"] = dumpSceneObjects(engine);
  return out;
}

std::string writeJsonFile(const std::string& path, const json& j) {
  // Keys and texts come from outside (log lines, store keys, file paths): a
  // byte that is not UTF-8 is written as U+FFFD rather than failing the dump.
  const std::string text = j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  // A pipe or terminal is written through; a file (or what a link leads to)
  // is replaced whole; anything else is refused.
  return engine::writeOutputFile(path, text);
}

}  // namespace app
