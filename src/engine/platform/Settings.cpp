/*
 * Answers settings lookups from two process-wide JSON objects, the file's values and the overrides
 * above them. The first get or all loads the file if nothing has yet, and the typed reads go
 * through get and fall back to the caller's default. Loading replaces the file's layer only, so
 * overrides can be set before or after it.
 */
#include "engine/platform/Settings.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/store/FileAccess.h"

namespace engine {

namespace {
struct State {
  bool loaded = false;
  Settings::Json file = Settings::Json::object();
  Settings::Json overrides = Settings::Json::object();
};
State& state() {
  static State s;
  return s;
}

void warnType(const std::string& key, const char* expected, const Settings::Json& v) {
  Log::warning("settings: " + quote(key) + " is " + detail::summary(v) + ", not " + expected + "; using the default");
}
}  // namespace

std::string Settings::load() { return loadFrom((std::filesystem::path(Assets::root()) / "settings.json").string()); }

std::string Settings::loadFrom(const std::string& path) {
  State& s = state();
  // Set before reading, so a missing or malformed file is not tried again at each lookup; only an
  // explicit load reads it again.
  s.loaded = true;
  // Old values go first, so a failed reload leaves an empty layer rather than stale settings.
  s.file = Json::object();
  std::string text;
  const ReadResult read = readRegularFile(path, Assets::kMaxFileBytes, text);
  if (read.status == ReadStatus::Missing) return {};
  std::string error;
  if (!read) {
    error = path + ": " + read.error;
  } else {
    Json j;
    std::string pointer;
    if (std::string why = parseJsonText(text, j, pointer); !why.empty())
      error = path + ": " + (pointer.empty() ? "" : pointer + ": ") + why;
    else if (j.is_object())
      s.file = std::move(j);
    else
      error = path + ": the top level is " + std::string(j.type_name()) + ", not an object";
  }
  if (!error.empty()) Log::error("settings: " + error);
  return error;
}

const Settings::Json* Settings::get(const std::string& key) {
  State& s = state();
  if (!s.loaded) load();
  // The pointer returned leads into the stored object, so use it before the next load, set or
  // clearOverrides.
  if (auto it = s.overrides.find(key); it != s.overrides.end()) return &*it;
  if (auto it = s.file.find(key); it != s.file.end()) return &*it;
  return nullptr;
}

std::string Settings::getString(const std::string& key, const std::string& def) {
  const Json* v = get(key);
  if (!v) return def;
  if (!v->is_string()) return warnType(key, "a string", *v), def;
  return v->get<std::string>();
}

int Settings::getInt(const std::string& key, int def) {
  const Json* v = get(key);
  if (!v) return def;
  if (v->is_number()) {
    const double d = v->get<double>();
    // The range is tested on the double because casting one outside int's range is undefined. 3.0
    // gives 3, while 3.5 and 3e9 warn and give the default.
    if (d == std::floor(d) && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max())
      return static_cast<int>(d);
  }
  return warnType(key, "a whole number", *v), def;
}

float Settings::getFloat(const std::string& key, float def) {
  const Json* v = get(key);
  if (!v) return def;
  if (!v->is_number()) return warnType(key, "a number", *v), def;
  return v->get<float>();
}

bool Settings::getBool(const std::string& key, bool def) {
  const Json* v = get(key);
  if (!v) return def;
  if (!v->is_boolean()) return warnType(key, "true or false", *v), def;
  return v->get<bool>();
}

void Settings::set(const std::string& key, Json value) { state().overrides[key] = std::move(value); }

std::string Settings::applyOverride(const std::string& assignment) {
  const auto eq = assignment.find('=');
  // The first equals sign splits, so "k=a=b" sets k to "a=b"; an empty key is refused.
  if (eq == std::string::npos || eq == 0)
    return "--set expects KEY=VALUE, got " + quote(assignment);
  const std::string key = assignment.substr(0, eq);
  const std::string text = assignment.substr(eq + 1);
  // With exceptions off, text that is not JSON comes back discarded and is stored as a string;
  // "k=" therefore stores an empty string.
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) value = text;
  set(key, std::move(value));
  return {};
}

void Settings::clearOverrides() { state().overrides = Json::object(); }

Settings::Json Settings::all() {
  State& s = state();
  if (!s.loaded) load();
  Json out = s.file;
  // An override replaces the whole value of its key; nested objects are not merged.
  for (auto& [k, v] : s.overrides.items()) out[k] = v;
  return out;
}

}  // namespace engine
