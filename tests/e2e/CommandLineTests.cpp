// How the program reads its command line (the errors are run end to end in
// E2eTests.cpp; here, what good command lines mean).
#include <gtest/gtest.h>

#include "app/CommandLine.h"

using namespace app;

namespace {

// For command lines that must be accepted. The check is EXPECT because ASSERT cannot be used in a
// function that returns a value; after a failure the test goes on with whatever options came back.
Options parse(const std::vector<std::string>& args) {
  const ParseResult r = parseCommandLine(args);
  EXPECT_EQ(r.error, "") << ::testing::PrintToString(args);
  return r.options;
}

// Mixes both forms in one command line. The seed is the largest 32-bit number; E2eTests.cpp has
// the next one up refused.
TEST(CommandLine, ValuesAfterTheFlagOrAnEqualsSign) {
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
  // Repeated --set values keep their order, and "b=x=y" arrives whole, with its second equals
  // sign.
  EXPECT_EQ(o.sets, (std::vector<std::string>{"a=1", "b=x=y"}));
  EXPECT_FALSE(o.help || o.version);
}

TEST(CommandLine, ADumpsFrameIsTheDigitsBeforeTheFirstColon) {
  struct Case {
    std::string arg;
    std::optional<uint64_t> frame;
    std::string path;
  };
  // Digits count when they are all that stands before the first colon. "0:a:b.json" is frame 0 and
  // keeps its later colon; "dumps:" has no digits and "/tmp/x/12:" has more than digits, so both
  // stay part of the path.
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
    // Fatal, since the lines below read element 0.
    ASSERT_EQ(o.dumps.size(), 1u);
    EXPECT_EQ(o.dumps[0].frame, c.frame);
    EXPECT_EQ(o.dumps[0].path, c.path);
  }
  // Giving --capture or --dump-state again adds to its list, in the order of the command line,
  // also when the two are mixed.
  const Options o = parse({"--capture", "29:shots/0029 shot.png", "--capture", "3:a.png", "--dump-state", "x",
                           "--dump-state", "1:y"});
  ASSERT_EQ(o.captures.size(), 2u);
  EXPECT_EQ(o.captures[0].frame, 29u);
  EXPECT_EQ(o.captures[0].path, "shots/0029 shot.png");
  EXPECT_EQ(o.dumps.size(), 2u);
}

// A bare --autoplay means a skill of 0.8. A number in the next argument is not taken as the skill;
// E2eTests.cpp expects it to be refused as an unexpected argument.
TEST(CommandLine, AutoplaysSkillComesOnlyAfterAnEqualsSign) {
  const std::pair<std::vector<std::string>, float> cases[] = {
      {{"--autoplay"}, 0.8f},
      {{"--autoplay=0"}, 0.f},
      {{"--autoplay=1"}, 1.f},
      {{"--autoplay=0.25", "--headless"}, 0.25f},
  };
  for (const auto& [args, skill] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const Options o = parse(args);
    // A skill of 0 still counts as autoplay being on, so presence is tested apart from the value,
    // and before it is read.
    ASSERT_TRUE(o.autoplay);
    EXPECT_FLOAT_EQ(*o.autoplay, skill);
  }
}

TEST(CommandLine, TheDefaultIsAWindowRunForever) {
  const Options o = parse({});
  EXPECT_EQ(o.backend, BackendKind::Window);
  // One assertion for all of them: a single option that is set makes the whole expression true and
  // fails it.
  EXPECT_FALSE(o.frames || o.fixedDt || o.seed || o.screenWidth || o.abortAt || o.autoplay);
  EXPECT_EQ(parse({"--offscreen"}).backend, BackendKind::Offscreen);
  EXPECT_TRUE(parse({"-h"}).help);
}

}  // namespace
