#pragma once
#include <string>

#include "app/CommandLine.h"

namespace app {

// Runs the game as `options` say and returns the process's exit status:
// 0 done, 1 the game's data failed (a scene did not load, a dump could not be
// written), 2 the run could not start (a file named on the command line, no
// window). --abort-at ends the process itself with status 3.
int run(const Options& options);

// The whole program: parses the command line (usage and status 2 on an
// error; --help and --version print and return 0), then runs.
int runMain(int argc, char** argv);

#ifdef __EMSCRIPTEN__
// The state dump of the running game as JSON text, as --dump-state writes it
// ("null" before the game has started). The page's quiver.dump().
std::string currentStateDump();
// Where a UI object (a path or "#<id>", as input scripts name it) is drawn on
// the page: "[x, y]" in the canvas's CSS pixels from its top left, or "null".
// The page's quiver.locate().
std::string locateOnPage(const std::string& path);
#endif

}  // namespace app
