/*
 * Builds the slash-separated paths that errors carry, and checks a JSON object's keys against the
 * caller's list: the first key not in it throws DataError, with that key added to the path and the
 * allowed keys in the message.
 */
#include "engine/data/DataCheck.h"

namespace engine {

std::string joinDataPath(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "/" + key;
}

void allowOnlyKeys(const Json& j, const std::string& path, std::initializer_list<const char*> keys) {
  if (!j.is_object()) throw DataError(path, detail::typeError("an object", j));
  for (auto& [k, _] : j.items()) {
    bool known = false;
    for (const char* allowed : keys) known = known || k == allowed;
    if (!known) {
      std::string list;
      for (const char* allowed : keys) list += std::string(list.empty() ? "" : ", ") + allowed;
      throw DataError(joinDataPath(path, k), "unknown key (expected one of: " + list + ")");
    }
  }
}

}  // namespace engine
