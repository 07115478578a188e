// The quiver program with the end-to-end tests' probe components added.
#include "Probes.h"
#include "app/App.h"

int main(int argc, char** argv) {
  e2e::registerProbeTypes();
  return app::runMain(argc, argv);
}
