#pragma once
// Named assets (sprites, sounds) read from the JSON files of one folder under
// the assets root: every file in assets/<folder>/ is an object of
// name -> definition, and a name is unique across the folder.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/data/Fields.h"

namespace engine {

class Assets {
 public:
  // The assets root (QUIVER_SOURCE_ASSETS by default; the app may set another).
  // The largest data file read (a scene, a template, a folder's *.json, the
  // settings); a larger one, or one that is not a regular file, is refused.
  static constexpr size_t kMaxFileBytes = 64u << 20;
  static void setRoot(std::string root);
  static const std::string& root();

  // The asset of that name in T::kAssetFolder, parsed once and cached; null with
  // `error` set (file and name) when it is missing or malformed.
  template <class T>
  static AssetRef<T> get(const std::string& name, std::string* error = nullptr) {
    std::string err;
    auto p = std::static_pointer_cast<const T>(find(T::kAssetFolder, name, err, &parseAs<T>));
    if (error) *error = err;
    return p ? AssetRef<T>(name, p) : AssetRef<T>();
  }

  using Parser = std::shared_ptr<const void> (*)(const std::string& name, const Json&, std::string& error);
  // Registers how a folder's definitions are parsed (done by get<T> on first use,
  // and by each module's type registration so the loader can resolve by folder).
  static void registerParser(const char* folder, Parser parser);
  static std::shared_ptr<const void> find(const char* folder, const std::string& name, std::string& error,
                                          Parser parser = nullptr);
  // Every name defined in a folder, sorted.
  static std::vector<std::string> names(const char* folder);
  // Forgets every cached asset (tests that write their own asset folders).
  static void clearCache();
  // Counts clearCache calls (and root changes), so that caches kept elsewhere
  // (templates) know when to forget theirs.
  static uint64_t generation();

  template <class T>
  static std::shared_ptr<const void> parseAs(const std::string& name, const Json& j, std::string& error) {
    return T::fromJson(name, j, error);
  }
};

}  // namespace engine
