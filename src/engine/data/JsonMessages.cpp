/*
 * Stateless text helpers for JSON pointer steps and parse errors.
 */
#include "engine/data/JsonMessages.h"

namespace engine {

std::string jsonPointerToken(std::string_view key) {
  std::string out;
  // One pass never re-escapes its own output: "~/" gives "~0~1".
  for (char ch : key) {
    if (ch == '~')
      out += "~0";
    else if (ch == '/')
      out += "~1";
    else
      out += ch;
  }
  return out;
}

// The result still points into the caller's buffer.
std::string_view withoutJsonPrefix(std::string_view what) {
  if (what.rfind("[json.exception.", 0) == 0 && what.find("] ") != std::string_view::npos)
    what.remove_prefix(what.find("] ") + 2);
  return what;
}

}  // namespace engine
