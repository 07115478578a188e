#pragma once
// Settings outside scene data (web addresses, the build list of scenes, the ad
// stand-ins' timings): a flat JSON object in assets/settings.json whose keys
// are whole names ("urls.rate" is one key; the dot is part of it), under a
// layer of overrides from the command line (--set KEY=VALUE) or code.
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

class Settings {
 public:
  using Json = nlohmann::json;

  // The value of `key` (an override first, then the file), or null if neither
  // has it. The file is read on first use from Assets::root()/settings.json.
  static const Json* get(const std::string& key);
  // Typed reads: `def` when the key is absent; a value of the wrong type gives
  // `def` too, with a warning naming the key.
  static std::string getString(const std::string& key, const std::string& def = "");
  static int getInt(const std::string& key, int def = 0);
  static float getFloat(const std::string& key, float def = 0);
  static bool getBool(const std::string& key, bool def = false);

  // An override, above the file, kept across reloads.
  static void set(const std::string& key, Json value);
  // "KEY=VALUE" from the command line: the value is read as JSON if it parses
  // (1, 0.5, true, [..], "quoted"), otherwise taken as a plain string.
  // Returns an error message ("" when applied).
  static std::string applyOverride(const std::string& assignment);
  static void clearOverrides();

  // Reads the settings file now (Assets::root()/settings.json by default).
  // A missing file gives no settings; a malformed one gives none and an
  // error message ("file: reason"), which is also logged.
  static std::string load();
  static std::string loadFrom(const std::string& path);
  // The file's values and the overrides merged, for tools and the dump.
  static Json all();
};

}  // namespace engine
