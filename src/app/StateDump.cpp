#include "app/StateDump.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "app/Modules.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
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
  if (auto* s = engine.system<engine::PersistentStore>()) {
    for (const auto& [key, value] : s->values()) store[key] = value;
    for (uint64_t f : s->saveFrames()) saves.push_back(f);
  }
  auto* platform = engine.system<engine::Platform>();

  json out = json::object();
  out["frame"] = t.frameCount > 0 ? json(t.frameCount - 1) : json(nullptr);
  out["time"] = t.time;
  out["timeScale"] = t.timeScale;
  out["scene"] = engine.activeSceneName();
  out["store"] = std::move(store);
  out["storeSaves"] = std::move(saves);
  out["log"] = std::move(log);
  out["platform"] = platform ? platform->toJson() : json::object();
  out["objects"] = dumpSceneObjects(engine);
  return out;
}

std::string writeJsonFile(const std::string& path, const json& j) {
  namespace fs = std::filesystem;
  const fs::path file(path);
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  const std::string text = j.dump(2) + "\n";
  const std::string tmp = path + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return "cannot create " + tmp;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return "cannot write " + path;
  }
  return {};
}

}  // namespace app
