// quiver: the game's program (see docs/command-line.md).
#include "app/App.h"

int main(int argc, char** argv) { return app::runMain(argc, argv); }
