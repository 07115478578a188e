#pragma once
// Where the program finds its game data (settings.json, scenes/, templates/,
// sprites/, sounds/, animations/): --assets, else next to the executable,
// else the installed data directory, else, for a run from the build tree, the
// source tree's assets/.
#include <string>
#include <vector>

namespace app {

struct AssetPlaces {
  std::vector<std::string> looked;  // every folder tried, in order
  std::string found;                // the first that holds game data, or ""
};

// `executable` is the program's own path. `installedData` is the installed
// data folder as configured ("" for none); a relative one is taken from the
// executable's folder's parent, so an installed tree can move. `buildTree` and
// `sourceAssets` are the build folder and the source tree's assets ("" for
// none): the source tree is tried only when the executable is in that build
// folder.
AssetPlaces findAssets(const std::string& executable, const std::vector<std::string>& installedData,
                       const std::string& buildTree, const std::string& sourceAssets);

// The program's own path (/proc/self/exe), or "" when unknown.
std::string executablePath();

// True when `folder` holds game data (a scenes/ folder).
bool holdsAssets(const std::string& folder);

}  // namespace app
