#pragma once
// A throw-away assets folder for tests: files written under it are what the
// loader and Assets read while it lives; the previous root comes back after.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/data/Assets.h"

namespace testing_support {

class TempAssets {
 public:
  TempAssets() : previous_(engine::Assets::root()) {
    static std::atomic<int> counter{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("quiver-assets-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    engine::Assets::setRoot(dir_.string());
  }
  ~TempAssets() {
    engine::Assets::setRoot(previous_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempAssets(const TempAssets&) = delete;
  TempAssets& operator=(const TempAssets&) = delete;

  // Writes `text` to <root>/<relative> (folders made as needed); returns the full path.
  std::string write(const std::string& relative, const std::string& text) {
    const std::filesystem::path p = dir_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    engine::Assets::clearCache();  // what was read before may have changed
    return p.string();
  }
  std::string path(const std::string& relative = "") const { return (dir_ / relative).string(); }

 private:
  std::string previous_;
  std::filesystem::path dir_;
};

}  // namespace testing_support
