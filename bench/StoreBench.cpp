// How long saving the store holds up a frame: frames of an empty scene in
// which the saved state changes (so each ends with the store's flush), and
// frames with an explicit save, on a real data folder, paced at 60 frames a
// second as the game runs. Prints the time the game thread spends in each
// frame (median, 99th percentile and worst) and how many writes reached the
// disk.
//
//   quiver_store_bench [FOLDER] [FRAMES]
//
// FOLDER (default: a new folder under the current one) should be on the disk
// the game's data folder is on: a memory file system syncs for free.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/PersistentStore.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Figures {
  double p50 = 0, p99 = 0, max = 0;
  int writes = 0;
};

Figures figuresOf(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  Figures f;
  f.p50 = ms[ms.size() / 2];
  f.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  f.max = ms.back();
  return f;
}

// Frames of `engine`, one every 1/60 s; `change(frame)` runs before each.
// The game thread's time in each frame, in milliseconds.
template <typename Change>
std::vector<double> timeFrames(engine::Engine& engine, int frames, Change change) {
  std::vector<double> ms;
  ms.reserve(static_cast<size_t>(frames));
  Clock::time_point next = Clock::now();
  for (int i = 0; i < frames; ++i) {
    const Clock::time_point start = Clock::now();
    change(i);
    engine.runFrame(1.f / 60.f);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  engine::Log::setEcho(false);
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::current_path() / "store-bench-data";
  const int frames = argc > 2 ? std::max(10, std::atoi(argv[2])) : 300;
  fs::remove_all(folder);

  std::vector<std::pair<const char*, Figures>> rows;
  {
    engine::Engine engine;
    auto& store = engine.addSystem(std::make_unique<engine::PersistentStore>(folder));
    // The game's sixteen keys, so each write is the size the game's is.
    for (int i = 0; i < 16; ++i) store.set("Key" + std::to_string(i), i);
    store.saveNow();
    auto row = [&](const char* what, auto change) {
      const int before = store.writeCount();
      Figures f = figuresOf(timeFrames(engine, frames, change));
      store.saveNow();
      f.writes = store.writeCount() - before;
      rows.emplace_back(what, f);
    };
    row("no change (no write)", [](int) {});
    row("a change every frame (the flush)", [&](int i) { store.set("TotalCash", i); });
    row("an explicit save every frame", [&](int i) {
      store.set("scoreMax", i);
      store.save();
    });
  }
  fs::remove_all(folder);

  std::printf("%d frames at 60 a second in %s\n", frames, folder.parent_path().c_str());
  std::printf("%-34s %9s %9s %9s %7s\n", "frame with", "p50 ms", "p99 ms", "max ms", "writes");
  for (const auto& [what, f] : rows)
    std::printf("%-34s %9.3f %9.3f %9.3f %7d\n", what, f.p50, f.p99, f.max, f.writes);
  return 0;
}
