// The heavy load's frame costs, as a table: for each number of stuck arrows,
// the whole headless frame's p50, p99 and max, the physics phase, the share of
// Box2D's world step, and the heap allocations per frame.
//
//   quiver_heavy_bench [--stuck 0,500,2000] [--warmup FRAMES] [--frames FRAMES] [--live-stuck-colliders]
//
// The stuck arrows are enemy arrows stuck in the ground as the game leaves
// them (no body, the tip's collider off); --live-stuck-colliders keeps each
// tip in the world as a static trigger instead, a heavier load than the game
// makes, for the cost of many static colliders.
//
// Under callgrind, collect only the measured frames:
//   valgrind --tool=callgrind --toggle-collect='bench::measureFrames*' quiver_heavy_bench --stuck 2000 --frames 60
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HeavyLoad.h"

namespace bench {

// Kept out of line so that callgrind can collect exactly these frames.
__attribute__((noinline)) std::vector<FrameSample> measureFrames(HeavyLoad& load, int frames) {
  std::vector<FrameSample> samples;
  samples.reserve(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) samples.push_back(load.frame());
  return samples;
}

}  // namespace bench

namespace {

struct Row {
  int stuck = 0;
  size_t objects = 0;
  int volley = 0;
  double p50 = 0, p99 = 0, max = 0, mean = 0;  // microseconds
  double physics = 0;                          // microseconds a frame
  double stepShare = 0;                        // of the whole frame
  double allocations = 0;                      // a frame, every frame
  uint64_t quietAllocationsMax = 0;
  uint64_t quietPhysicsAllocationsMax = 0;
  uint64_t physicsAllocationsMax = 0;
  int quiet = 0, frames = 0;
};

double percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

std::vector<int> parseList(const char* text) {
  std::vector<int> out;
  for (const char* p = text; *p;) {
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    if (end == p || n < 0) return {};
    out.push_back(static_cast<int>(n));
    p = *end == ',' ? end + 1 : end;
    if (*end && *end != ',') return {};
  }
  return out;
}

int usage() {
  std::fprintf(stderr, "usage: quiver_heavy_bench [--stuck N,N,...] [--warmup FRAMES] [--frames FRAMES] "
               "[--live-stuck-colliders]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> stuck{0, 500, 2000};
  int warmup = 240, frames = 1200;
  bool liveColliders = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--live-stuck-colliders") {
      liveColliders = true;
      continue;
    }
    if (i + 1 >= argc) return usage();
    if (a == "--stuck") {
      stuck = parseList(argv[++i]);
      if (stuck.empty()) return usage();
    } else if (a == "--warmup") {
      warmup = std::atoi(argv[++i]);
    } else if (a == "--frames") {
      frames = std::atoi(argv[++i]);
      if (frames < 1) return usage();
    } else {
      return usage();
    }
  }

  std::vector<Row> rows;
  for (int n : stuck) {
    bench::HeavyLoadSize size;
    size.stuckArrows = n;
    size.stuckCollidersLive = liveColliders;
    bench::HeavyLoad load(size);
    if (!load.error().empty()) {
      std::fprintf(stderr, "quiver_heavy_bench: %s\n", load.error().c_str());
      return 1;
    }
    for (int i = 0; i < warmup; ++i) load.frame();  // not collected under callgrind
    const std::vector<bench::FrameSample> samples = bench::measureFrames(load, frames);
    Row r;
    r.stuck = n;
    r.objects = load.objectCount();
    r.volley = load.volleyArrowsInFlight();
    r.frames = frames;
    std::vector<double> us;
    double total = 0, physics = 0, step = 0, allocations = 0;
    for (const bench::FrameSample& s : samples) {
      us.push_back(static_cast<double>(s.nanoseconds) / 1000.0);
      total += static_cast<double>(s.nanoseconds);
      physics += static_cast<double>(s.physicsNanoseconds);
      step += static_cast<double>(s.worldStepNanoseconds);
      allocations += static_cast<double>(s.allocations);
      r.physicsAllocationsMax = std::max(r.physicsAllocationsMax, s.physicsAllocations);
      if (s.quiet) {
        ++r.quiet;
        r.quietAllocationsMax = std::max(r.quietAllocationsMax, s.allocations);
        r.quietPhysicsAllocationsMax = std::max(r.quietPhysicsAllocationsMax, s.physicsAllocations);
      }
    }
    r.p50 = percentile(us, 0.5);
    r.p99 = percentile(us, 0.99);
    r.max = *std::max_element(us.begin(), us.end());
    r.mean = total / 1000.0 / frames;
    r.physics = physics / 1000.0 / frames;
    r.stepShare = total > 0 ? step / total : 0;
    r.allocations = allocations / frames;
    rows.push_back(r);
  }

  std::printf("heavy load: 5 shooting archers, 4 ragdolls, 80 volley arrows in flight, stuck arrows %s; %d frames after %d\n",
              liveColliders ? "with their tips in the world" : "as the game leaves them", frames, warmup);
  std::printf("%6s %7s %6s %9s %9s %9s %9s %10s %9s %10s %12s %13s %9s\n", "stuck", "objects", "volley", "p50 us",
              "p99 us", "max us", "mean us", "physics us", "step", "allocs/fr", "quiet allocs", "quiet physics",
              "quiet");
  for (const Row& r : rows)
    std::printf("%6d %7zu %6d %9.1f %9.1f %9.1f %9.1f %10.1f %8.1f%% %10.1f %12llu %13llu %4d/%-4d\n", r.stuck, r.objects,
                r.volley, r.p50, r.p99, r.max, r.mean, r.physics, 100 * r.stepShare, r.allocations,
                static_cast<unsigned long long>(r.quietAllocationsMax),
                static_cast<unsigned long long>(r.quietPhysicsAllocationsMax), r.quiet, r.frames);
  if (rows.size() > 1 && rows[0].mean > 0) {
    std::printf("growth of the mean frame against %d stuck arrows:", rows[0].stuck);
    for (size_t i = 1; i < rows.size(); ++i) std::printf(" %d: %.2fx", rows[i].stuck, rows[i].mean / rows[0].mean);
    std::printf("\n");
  }
  return 0;
}
