/*
 * Turns named definitions from the JSON files of a folder under the root into shared, read-only
 * objects. A lookup in find() first has scan() index the folder, then hands the definition's JSON
 * to the parser registered for that folder and keeps the result for later lookups. The index,
 * parsed results and parsers live in one process-wide state; changing the root drops the first two
 * but keeps the parsers.
 */
#include "engine/data/Assets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/store/FileAccess.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
struct FolderIndex {
  bool scanned = false;
  std::map<std::string, std::pair<std::string, Json>> definitions;  // name -> (file, json)
  std::map<std::string, std::shared_ptr<const void>> parsed;
  std::string scanError;
};
struct State {
  std::string root =
#ifdef QUIVER_SOURCE_ASSETS
      QUIVER_SOURCE_ASSETS;
#else
      "assets";
#endif
  std::map<std::string, Assets::Parser> parsers;
  std::map<std::string, FolderIndex> folders;
  uint64_t generation = 0;
};
State& state() {
  static State s;
  return s;
}

FolderIndex& scan(const std::string& folder) {
  FolderIndex& idx = state().folders[folder];
  if (idx.scanned) return idx;
  // Set before any reading, so a missing folder or a bad file is remembered too and the disk is
  // not tried again until clearCache().
  idx.scanned = true;
  const fs::path dir = fs::path(state().root) / folder;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return idx;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json") files.push_back(it->path());
  // Directory order is unspecified; sorting makes duplicates resolve the same way each run. If
  // a.json and b.json both define "x", the one in a.json is kept and b.json is named in scanError.
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    const std::string shown = folder + "/" + f.filename().string();
    std::string text;
    // A pipe or a folder named *.json is refused, never waited on.
    if (const ReadResult read = readRegularFile(f, Assets::kMaxFileBytes, text); !read) {
      if (idx.scanError.empty()) idx.scanError = shown + ": " + read.error;
      Log::warning("assets: " + shown + ": " + read.error + "; its definitions are not read");
      continue;
    }
    Json j;
    std::string pointer;
    const std::string why = parseJsonText(text, j, pointer);
    if (!why.empty() || !j.is_object()) {
      if (idx.scanError.empty())
        idx.scanError = shown + ": " + (why.empty() ? "not a JSON object of named definitions" : pointer.empty() ? why : pointer + ": " + why);
      continue;
    }
    for (auto& [name, def] : j.items()) {
      if (idx.definitions.count(name)) {
        if (idx.scanError.empty())
          idx.scanError = shown + ": " + quote(name) + " is also defined in " + idx.definitions[name].first;
        continue;
      }
      idx.definitions[name] = {shown, def};
    }
  }
  return idx;
}
}  // namespace

void Assets::setRoot(std::string root) {
  state().root = std::move(root);
  clearCache();
}
const std::string& Assets::root() { return state().root; }

void Assets::registerParser(const char* folder, Parser parser) { state().parsers[folder] = parser; }

std::shared_ptr<const void> Assets::find(const char* folder, const std::string& name, std::string& error,
                                         Parser parser) {
  // A parser given here replaces the folder's earlier one, but results already parsed stay as they
  // are.
  if (parser) registerParser(folder, parser);
  auto pit = state().parsers.find(folder);
  if (pit == state().parsers.end()) {
    error = std::string("no asset kind \"") + folder + "\"";
    return nullptr;
  }
  FolderIndex& idx = scan(folder);
  if (auto it = idx.parsed.find(name); it != idx.parsed.end()) return it->second;
  auto dit = idx.definitions.find(name);
  if (dit == idx.definitions.end()) {
    error = std::string("no ") + folder + " asset named " + quote(name) + " in " + state().root + "/" + folder +
            (idx.scanError.empty() ? "" : " (" + idx.scanError + ")");
    return nullptr;
  }
  // A failed parse is not remembered, so the next lookup of that name runs the parser again.
  std::string err;
  auto p = pit->second(name, dit->second.second, err);
  if (!p) {
    error = dit->second.first + ": /" + name + ": " + (err.empty() ? "malformed" : err);
    return nullptr;
  }
  idx.parsed[name] = p;
  return p;
}

// Names come out in map order, including definitions that have not been parsed and may yet fail.
std::vector<std::string> Assets::names(const char* folder) {
  std::vector<std::string> out;
  for (auto& [n, _] : scan(folder).definitions) out.push_back(n);
  return out;
}

// Objects callers already hold stay alive through their shared_ptr. A parser must not call this,
// because find() still holds references into the folder's index while it runs.
void Assets::clearCache() {
  state().folders.clear();
  ++state().generation;
}

uint64_t Assets::generation() { return state().generation; }

}  // namespace engine
