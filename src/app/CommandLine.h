#pragma once
// The quiver program's command line, parsed strictly: an unknown flag, a
// missing or malformed value, a repeated single flag or a stray argument is an
// error (the program prints it with the usage and exits with status 2).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

enum class BackendKind { Window, Headless, Offscreen };

// "[FRAME:]FILE": a file to write after one frame, or after the last one.
struct FrameFile {
  std::optional<uint64_t> frame;
  std::string path;
};

struct Options {
  BackendKind backend = BackendKind::Window;
  std::optional<uint64_t> frames;   // run frames 0 .. frames-1
  std::optional<float> fixedDt;     // seconds every frame advances
  std::optional<uint32_t> seed;
  std::optional<int> screenWidth, screenHeight;
  std::string dataDir;
  std::string assetsDir;
  std::string scene;
  std::string inputFile;
  std::string recordFile;
  std::vector<FrameFile> dumps;
  std::vector<FrameFile> captures;  // always with a frame
  std::vector<std::string> sets;    // KEY=VALUE, in order
  std::optional<uint64_t> abortAt;
  std::optional<float> autoplay;    // the skill of the player that plays by itself, 0 to 1
  bool verbose = false;  // information lines on standard error too
  bool drawEveryFrame = false;  // offscreen: draw frames nobody captures too
  bool help = false;
  bool version = false;
};

struct ParseResult {
  Options options;
  std::string error;  // "" when the command line is good
};

// `args` are the arguments after the program name. Values follow their flag
// as the next argument or after "=" ("--frames 10", "--frames=10").
ParseResult parseCommandLine(const std::vector<std::string>& args);

// The --help text.
std::string usageText();

}  // namespace app
