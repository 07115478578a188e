/*
 * Finds the game data folder by trying candidates in a fixed order and keeping the first that has
 * a scenes folder in it. Each candidate is also listed, so that a caller can tell the user where
 * it looked.
 */
#include "app/AssetLookup.h"

#include <filesystem>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

bool holdsAssets(const std::string& folder) {
  std::error_code ec;
  // The error code form does not throw, so a folder that cannot be read counts as holding no data.
  return fs::is_directory(fs::path(folder) / "scenes", ec);
}

std::string executablePath() {
  std::error_code ec;
  const fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

namespace {

// `inner` is `outer` or lies under it (both made absolute and normal).
bool isUnder(const fs::path& inner, const fs::path& outer) {
  std::error_code ec;
  const fs::path a = fs::weakly_canonical(inner, ec), b = fs::weakly_canonical(outer, ec);
  auto ai = a.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
    if (bi->empty()) continue;  // a trailing separator
    // Whole path parts are compared, not characters, so /a/build2 is not under /a/build.
    if (ai == a.end() || *ai != *bi) return false;
  }
  return true;
}

}  // namespace

AssetPlaces findAssets(const std::string& executable, const std::vector<std::string>& installedData,
                       const std::string& buildTree, const std::string& sourceAssets) {
  AssetPlaces out;
  auto tryFolder = [&](const fs::path& p) {
    // Once a folder is found, later candidates are neither tested nor listed.
    if (!out.found.empty() || p.empty()) return;
    const std::string s = p.lexically_normal().string();
    for (const std::string& seen : out.looked)
      if (seen == s) return;
    out.looked.push_back(s);
    if (holdsAssets(s)) out.found = s;
  };
  const fs::path exeDir = executable.empty() ? fs::path() : fs::path(executable).parent_path();
  if (!exeDir.empty()) tryFolder(exeDir / "assets");
  for (const std::string& d : installedData) {
    const fs::path p(d);
    if (p.is_absolute())
      tryFolder(p);
    else if (!exeDir.empty())
      tryFolder(exeDir.parent_path() / p);
  }
  if (!buildTree.empty() && !sourceAssets.empty() && !exeDir.empty() && isUnder(exeDir, buildTree))
    tryFolder(sourceAssets);
  return out;
}

}  // namespace app
