// quiver: the game's program (see docs/command-line.md).
#include "app/App.h"

#ifdef __EMSCRIPTEN__
#include <string>
#include <vector>

#include "app/WebPage.h"

// In a web page the arguments come from the page's address (docs/web.md).
int main() {
  std::vector<std::string> args = app::pageArguments();
  std::vector<char*> argv{const_cast<char*>("quiver")};
  for (std::string& a : args) argv.push_back(a.data());
  // Reached when the run has ended before the browser's frame loop took it
  // over (it could not start, or ran headless or offscreen).
  const int status = app::runMain(static_cast<int>(argv.size()), argv.data());
  app::setPageExitStatus(status);
  return status;
}
#else
int main(int argc, char** argv) { return app::runMain(argc, argv); }
#endif
