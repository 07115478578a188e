// Linked into every test program: SDL's dummy drivers, and the sanitizers'
// settings, set before main so no test depends on how it was started.
#include <cstdlib>

namespace {

struct DummyDrivers {
  DummyDrivers() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
} const dummyDrivers;

}  // namespace

// Read by the sanitizer runtimes when they are linked in; unused otherwise.
extern "C" const char* __asan_default_options() { return "detect_leaks=1"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }
// Leaks inside system libraries only, listed in tests/lsan.supp.
extern "C" const char* __lsan_default_options() { return "suppressions=" QUIVER_LSAN_SUPPRESSIONS; }
