#pragma once
// Small checks for asset definitions read straight from JSON (sounds,
// animations): a failed check throws DataError with the path inside the
// definition, which the asset's fromJson turns into its error message.
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "engine/data/Fields.h"

namespace engine {

struct DataError : std::runtime_error {
  std::string path;
  DataError(std::string p, const std::string& what) : std::runtime_error(what), path(std::move(p)) {}
};

// "a/b" from "a" and "b"; the key alone at the top.
std::string joinDataPath(const std::string& path, const std::string& key);
// Throws unless `j` is an object whose keys are all among `keys`.
void allowOnlyKeys(const Json& j, const std::string& path, std::initializer_list<const char*> keys);

}  // namespace engine
