#pragma once
// What every fuzz target does before its first input: it makes a temporary
// folder of its own and gives it as the home, data and cache folders (and the
// scene target as the platform's data folder), so nothing an input makes the
// code write lands anywhere else; SDL runs with its dummy drivers. The working
// folder is left alone: libFuzzer reads the paths it is given from there.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_support {

// The folder, removed again at exit.
inline const std::string& useTempFolder(const char* target) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quiver-" + target + "-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    std::perror("fuzz: cannot make a temporary folder");
    std::abort();
  }
  static std::string folder = pattern;
  setenv("HOME", folder.c_str(), 1);
  setenv("XDG_DATA_HOME", folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  setenv("XDG_CACHE_HOME", folder.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  });
  return folder;
}

}  // namespace fuzz_support
