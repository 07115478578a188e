// How the program reads its command line (the errors are run end to end in
// E2eTests.cpp; here, what good command lines mean).
#include <gtest/gtest.h>

#include "app/CommandLine.h"

using namespace app;

namespace {

// Hands the arguments over without a program name in front. An unexpected error fails the calling
// test and prints the argument list, but EXPECT_EQ does not stop it, so the options come back and
// the caller's checks still run on them.
Options parse(const std::vector<std::string>& args) {
  const ParseResult r = parseCommandLine(args);
  EXPECT_EQ(r.error, "") << ::testing::PrintToString(args);
  return r.options;
}

TEST(CommandLine, ValuesAfterTheFlagOrAnEqualsSign) {
  // One line mixes both ways of giving a value. 4294967295 is the largest 32-bit unsigned number;
  // the end-to-end cases refuse 4294967296.
  const Options o = parse({"--headless", "--frames=30", "--fixed-dt", "0.02", "--seed", "4294967295", "--screen",
                           "800x600", "--data-dir", "save", "--assets=my assets", "--scene", "gallery", "--input",
                           "in.txt", "--record", "out.txt", "--abort-at", "0", "--set", "a=1", "--set", "b=x=y"});
  EXPECT_EQ(o.backend, BackendKind::Headless);
  EXPECT_EQ(o.frames, 30u);
  EXPECT_FLOAT_EQ(*o.fixedDt, 0.02f);
  EXPECT_EQ(o.seed, 4294967295u);
  EXPECT_EQ(o.screenWidth, 800);
  EXPECT_EQ(o.screenHeight, 600);
  EXPECT_EQ(o.dataDir, "save");
  EXPECT_EQ(o.assetsDir, "my assets");
  EXPECT_EQ(o.scene, "gallery");
  EXPECT_EQ(o.inputFile, "in.txt");
  EXPECT_EQ(o.recordFile, "out.txt");
  EXPECT_EQ(o.abortAt, 0u);
  // Repeated --set flags collect in the order given, each kept as one unsplit text, so the second
  // equals sign of "b=x=y" survives.
  EXPECT_EQ(o.sets, (std::vector<std::string>{"a=1", "b=x=y"}));
  EXPECT_FALSE(o.help || o.version);
}

TEST(CommandLine, ADumpsFrameIsTheDigitsBeforeTheFirstColon) {
  struct Case {
    std::string arg;
    std::optional<uint64_t> frame;
    std::string path;
  };
  // Only digits before the first colon make a frame: "0:a:b.json" is frame 0 with path "a:b.json",
  // the later colon staying in the path. "dumps" and "/tmp/x/12" hold other characters, so there
  // the whole argument is the path. No frame is nullopt, which must stay distinct from frame 0.
  const Case cases[] = {
      {"end.json", std::nullopt, "end.json"},
      {"12:end.json", 12, "end.json"},
      {"0:a:b.json", 0, "a:b.json"},
      {"dumps:end.json", std::nullopt, "dumps:end.json"},
      {"/tmp/x/12:y.json", std::nullopt, "/tmp/x/12:y.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    const Options o = parse({"--dump-state", c.arg});
    // Has to stop the test on a mismatch, since the next lines index the first element.
    ASSERT_EQ(o.dumps.size(), 1u);
    EXPECT_EQ(o.dumps[0].frame, c.frame);
    EXPECT_EQ(o.dumps[0].path, c.path);
  }
  // Repeats of a flag add up and are not sorted: frame 29 stays ahead of frame 3 because it was
  // given first.
  const Options o = parse({"--capture", "29:shots/0029 shot.png", "--capture", "3:a.png", "--dump-state", "x",
                           "--dump-state", "1:y"});
  ASSERT_EQ(o.captures.size(), 2u);
  EXPECT_EQ(o.captures[0].frame, 29u);
  EXPECT_EQ(o.captures[0].path, "shots/0029 shot.png");
  EXPECT_EQ(o.dumps.size(), 2u);
}

TEST(CommandLine, AutoplaysSkillComesOnlyAfterAnEqualsSign) {
  // The bare flag means 0.8, and both ends of the range, 0 and 1, are accepted.
  const std::pair<std::vector<std::string>, float> cases[] = {
      {{"--autoplay"}, 0.8f},
      {{"--autoplay=0"}, 0.f},
      {{"--autoplay=1"}, 1.f},
      {{"--autoplay=0.25", "--headless"}, 0.25f},
  };
  for (const auto& [args, skill] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const Options o = parse(args);
    // Tests that a skill is present, not that it is non-zero: "--autoplay=0" must pass here and
    // then compare equal to 0.
    ASSERT_TRUE(o.autoplay);
    EXPECT_FLOAT_EQ(*o.autoplay, skill);
  }
}

TEST(CommandLine, TheDefaultIsAWindowRunForever) {
  const Options o = parse({});
  EXPECT_EQ(o.backend, BackendKind::Window);
  EXPECT_FALSE(o.frames || o.fixedDt || o.seed || o.screenWidth || o.abortAt || o.autoplay);
  EXPECT_EQ(parse({"--offscreen"}).backend, BackendKind::Offscreen);
  EXPECT_TRUE(parse({"-h"}).help);
}

}  // namespace

// The files the program writes where the command line says (a dump, a
// recording, a capture), run end to end on each kind of thing that may stand
// at the path.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <cerrno>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using e2e::readText;
using e2e::RunResult;
using e2e::runProgram;
using e2e::ScratchFolder;

enum class Stands { Nothing, File, LinkToFile, Pipe, Terminal, Folder, Device, LinkToNothing, LinkLoop };

// One row of the table below. Status 0 goes with output that arrived, status 2 with a refusal. The
// text in `what` is printed on failure and also becomes the test's name.
struct OutputCase {
  const char* what;
  Stands stands;
  int status;
  bool written;  // the output reached the file, the pipe or the terminal
};

// GoogleTest finds this overload by the argument's type, so a failing case is shown as "a pipe"
// and not as raw bytes.
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.what; }

class OutputPath : public ::testing::TestWithParam<OutputCase> {
 protected:
  void TearDown() override {
    if (HasFailure()) scratch_.keep();
  }
  ScratchFolder scratch_;
};

// The whole of what comes out of a pipe or a terminal while `run` runs.
// `keeper` holds the other end open meanwhile, so that the reader waits for
// the program rather than seeing an end before it starts.
std::string readWhile(int fd, int keeper, const std::function<void()>& run) {
  std::string got;
  // The pipe or terminal must be emptied while the program runs: output larger than its buffer
  // would otherwise block the program, and `run` would never return. Only this thread touches
  // `got` until the join, so no lock is needed.
  std::thread reader([&] {
    char buf[65536];
    // A pipe ends with a read of 0, a terminal on Linux with an error once its other side is
    // closed; both leave the loop. An interrupted read is tried again and appends nothing.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);)
      if (n > 0) got.append(buf, static_cast<size_t>(n));
  });
  run();
  ::close(keeper);
  // The join must follow the closing of `keeper`. While that end is open the reader keeps waiting
  // and the join would hang. `fd` is closed last because the thread reads from it until then.
  reader.join();
  ::close(fd);
  return got;
}

TEST_P(OutputPath, IsReplacedWrittenThroughOrRefusedAsWhatStandsThereIs) {
  const OutputCase& c = GetParam();
  const fs::path dir = scratch_.path();
  const fs::path path = dir / "out";
  const fs::path target = dir / "target";
  const std::string before = "what was there before\n";
  for (const char* flag : {"--dump-state", "--record", "--capture"}) {
    SCOPED_TRACE(flag);
    std::error_code ec;
    // The three flags share one folder, so each round clears what the last one left. Removing a
    // link leaves its target alone, hence the second call.
    fs::remove_all(path, ec);
    fs::remove_all(target, ec);
    // A reader of -1 means there is no stream to collect, and the program is then run directly.
    int reader = -1, keeper = -1;
    std::string named = path.string();
    switch (c.stands) {
      case Stands::Nothing: break;
      case Stands::File: std::ofstream(path) << before; break;
      case Stands::LinkToFile:
        std::ofstream(target) << before;
        fs::create_symlink(target, path);
        break;
      case Stands::Pipe:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        // The reading end comes first: a non-blocking open for writing fails while nobody has the
        // pipe open for reading.
        reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        keeper = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        ::fcntl(reader, F_SETFL, 0);  // reads wait for the writer
        break;
      case Stands::Terminal: {
        // `reader` is the controlling side of a new pseudo-terminal. It must be granted and
        // unlocked before the other side can be opened by name, and O_NOCTTY keeps it from
        // becoming the test's own controlling terminal.
        reader = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(reader, 0);
        ASSERT_EQ(::grantpt(reader), 0);
        ASSERT_EQ(::unlockpt(reader), 0);
        named = ::ptsname(reader);
        keeper = ::open(named.c_str(), O_RDWR | O_NOCTTY);  // the terminal's own user
        break;
      }
      case Stands::Folder: fs::create_directories(path / "inside"); break;
      case Stands::Device:
        // A null device of the test's own: a program that replaced it must not take the system's.
        if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device node here";
        break;
      case Stands::LinkToNothing: fs::create_symlink(dir / "nowhere", path); break;
      // The link names itself, so following it never reaches a file.
      case Stands::LinkLoop: fs::create_symlink("out", path); break;
    }
    // --capture needs a frame in front of its path. Three frames are run, 0 to 2, so frame 1 is
    // reached.
    const std::string arg = std::string(flag) == "--capture" ? "1:" + named : named;
    // A headless run writes no images, so the capture case needs the offscreen backend.
    std::vector<std::string> args = {std::string(flag) == "--capture" ? "--offscreen" : "--headless",
                                     "--screen", "64x36", "--scene", "scene1", "--frames", "3", "--fixed-dt", "0.02",
                                     "--data-dir", (dir / "data").string(), flag, arg};
    RunResult r;
    std::string streamed;
    auto run = [&] { r = runProgram(QUIVER_BIN, args, {}, dir); };
    if (reader >= 0) streamed = readWhile(reader, keeper, run);
    else run();
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    if (c.status == 2) {
      // The message names the path alone, so for --capture the "1:" prefix must not show up in it.
      EXPECT_NE(r.err.find("quiver: " + std::string(flag) + ": " + named), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one message: " << r.err;
    }
    // What stood there is still of its kind; a link is still a link.
    const fs::file_type type = fs::symlink_status(named, ec).type();
    // The type was read without following links, so a replaced link would show as a regular file
    // here.
    switch (c.stands) {
      case Stands::Nothing:
      case Stands::File: EXPECT_EQ(type, fs::file_type::regular); break;
      case Stands::LinkToFile:
      case Stands::LinkToNothing:
      case Stands::LinkLoop: EXPECT_EQ(type, fs::file_type::symlink); break;
      case Stands::Pipe: EXPECT_EQ(type, fs::file_type::fifo); break;
      case Stands::Terminal: break;  // gone with its other end, once read
      case Stands::Device: EXPECT_EQ(type, fs::file_type::character); break;
      case Stands::Folder: EXPECT_EQ(readText(path / "inside"), ""); break;
    }
    // Output sent through a link is looked for in the link's target. For the refused kinds this
    // value is not checked.
    const std::string file = c.stands == Stands::LinkToFile ? readText(target)
                             : c.stands == Stands::Nothing || c.stands == Stands::File ? readText(path)
                                                                                         : streamed;
    // The opening bytes tell the formats apart: a JSON object, the recording's header line, the
    // PNG signature. The \x89 escape ends at the P, which is no hex digit.
    const std::string start = std::string(flag) == "--dump-state" ? "{"
                              : std::string(flag) == "--record"  ? "# quiver input"
                                                                 : "\x89PNG";
    if (c.written) {
      EXPECT_EQ(file.rfind(start, 0), 0u) << file.substr(0, 80);
      EXPECT_EQ(file.find(before), std::string::npos) << "replaced whole";
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().find(".tmp") != std::string::npos) left.push_back(e.path().string());
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(left.empty()) << left.front();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OutputPath,
    ::testing::Values(OutputCase{"nothing", Stands::Nothing, 0, true}, OutputCase{"a file", Stands::File, 0, true},
                      OutputCase{"a link to a file", Stands::LinkToFile, 0, true},
                      OutputCase{"a pipe", Stands::Pipe, 0, true}, OutputCase{"a terminal", Stands::Terminal, 0, true},
                      OutputCase{"a folder", Stands::Folder, 2, false},
                      OutputCase{"a device", Stands::Device, 2, false},
                      OutputCase{"a link to nothing", Stands::LinkToNothing, 2, false},
                      OutputCase{"a link loop", Stands::LinkLoop, 2, false}),
    [](const ::testing::TestParamInfo<OutputCase>& info) {
      // Test names may hold only letters, digits and underscores, and must differ: "a link to a
      // file" becomes "a_link_to_a_file". The cast is needed because isalnum is undefined for
      // negative characters.
      std::string name;
      for (const char* ch = info.param.what; *ch; ++ch) name += std::isalnum(static_cast<unsigned char>(*ch)) ? *ch : '_';
      return name;
    });

}  // namespace
