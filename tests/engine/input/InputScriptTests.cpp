/*
 * Checks the text form of input scripts in both directions: lines are parsed into events, events
 * are formatted into lines, and a recorder's file is loaded back. Parsing and loading give an
 * empty result on failure and put the reason in an error string, which the tests print or search.
 * The first test compares parsed lines with events built by hand, and the round trip through the
 * formatter then leans on that parser.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/input/InputScript.h"

using namespace engine;
using K = InputEvent::Kind;

namespace {

// Parses text that should hold exactly one event. Its checks are non-fatal, since a fatal
// assertion cannot be used in a function that returns a value; on failure it hands back a default
// event and the caller's loop goes on to the next case.
InputEvent parseOne(const std::string& line) {
  std::string error;
  auto script = InputScript::parse(line, error);
  EXPECT_TRUE(script) << line << ": " << error;
  if (!script || script->events.size() != 1) {
    ADD_FAILURE() << line << " gave " << (script ? script->events.size() : 0) << " events";
    return {};
  }
  return script->events[0];
}

struct GoodLine {
  std::string text;
  InputEvent expected;
};

// What # means depends on where it stands. As the target of a click or call, #42 is an object id;
// after the last argument it starts a comment. Quotes let a path hold spaces, and a backslash
// keeps an inner quote from ending it.
TEST(InputScriptParse, EveryKindOfLine) {
  const GoodLine cases[] = {
      {"0 down 10 20", InputEvent::pointer(0, K::Down, {10, 20})},
      {"  7 move -3.5 1e3  ", InputEvent::pointer(7, K::Move, {-3.5f, 1000})},
      {"12 up 0.25 1079 # released over the button", InputEvent::pointer(12, K::Up, {0.25f, 1079})},
      {"3 click Canvas/Menu/Play", InputEvent::click(3, "Canvas/Menu/Play")},
      {"3 click #42", InputEvent::click(3, "#42")},
      {"3 click #42 # by its id", InputEvent::click(3, "#42")},
      {"4 click \"Canvas/Panel Setting/Button \\\"X\\\"\"", InputEvent::click(4, "Canvas/Panel Setting/Button \"X\"")},
      {"5 call Player Controil OnDie", InputEvent::call(5, "Player", "Controil", "OnDie")},
      {"5 call * Uimanager Replay 2", InputEvent::call(5, "*", "Uimanager", "Replay", 2)},
      {"5 call #7 SceneObject SetActive 0", InputEvent::call(5, "#7", "SceneObject", "SetActive", 0)},
      {"6 call Shop ShopManager Buy -2147483648", InputEvent::call(6, "Shop", "ShopManager", "Buy", INT32_MIN)},
      {"7 key Escape", InputEvent::keyPress(7, "Escape")},
      {"7 key P # pause", InputEvent::keyPress(7, "P")},
      {"8 focus lost", InputEvent::focus(8, false)},
      {"9 focus gained", InputEvent::focus(9, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseOne(c.text), c.expected) << formatInputEvent(parseOne(c.text));
  }
}

TEST(InputScriptParse, CommentsAndBlankLinesAreSkippedAndLinesKeepTheirNumbers) {
  std::string error;
  auto script = InputScript::parse("# a recording\n\n   \n1 down 1 1\r\n# mid\n2 up 1 1\n", error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->events.size(), 2u);
  EXPECT_EQ(script->events[0].line, 4);
  EXPECT_EQ(script->events[1].line, 6);
  EXPECT_EQ(script->events[1].kind, K::Up);
}

// A # followed by a space is a comment even where a target is due, so "click # comment" reports a
// missing object, while "click #play" reports a bad id.
TEST(InputScriptParse, ErrorsNameTheSourceAndLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"x down 1 2", "\"x\" is not a frame number"},
      {"-1 down 1 2", "\"-1\" is not a frame number"},
      {"1", "an event is missing"},
      {"1 press 1 2", "unknown event \"press\""},
      {"1 down 1", "down needs a position"},
      {"1 move 1 y", "\"y\" is not a number"},
      {"1 up nan 2", "\"nan\" is not a number"},
      {"1 down 1 2 3", "unexpected \"3\""},
      {"1 click", "click: an object (a path or #<id>) is missing"},
      {"1 click # comment", "click: an object (a path or #<id>) is missing"},
      {"1 click #play", "\"#play\" is not an object id"},
      {"1 click *", "click needs one object"},
      {"1 click \"Canvas/Play", "a quoted name is not closed"},
      {"1 call Player Controil", "call needs <object|*> <Component> <operation>"},
      {"1 call Player Con-troil OnDie", "\"Con-troil\" is not a component type name"},
      {"1 call Player Controil OnDie 2.5", "\"2.5\" is not a 32-bit whole number"},
      {"1 call Player Controil OnDie 2147483648", "is not a 32-bit whole number"},
      {"1 call Player Controil OnDie 1 2", "unexpected \"2\""},
      {"1 key", "key needs a key name"},
      {"1 key Left-Alt", "\"Left-Alt\" is not a key name"},
      {"1 key P Q", "unexpected \"Q\""},
      {"1 focus", "focus needs \"lost\" or \"gained\""},
      {"1 focus away", "focus needs \"lost\" or \"gained\""},
      // What a message quotes is escaped and cut short.
      {"1 pr\x1b[2Jess 1 2", "unknown event \"pr\\x1b[2Jess\""},
      {"1 " + std::string(5000, 'e') + " 1 2", "unknown event \"" + std::string(60, 'e') + "...\" (expected"},
  };
  for (const auto& [line, why] : cases) {
    SCOPED_TRACE(line);
    std::string error;
    // The bad line is put third, after a valid event and a comment, so the reported line must be
    // counted over the whole text. The valid event is at frame 0, which keeps the cases at frame 1
    // from failing on frame order instead.
    auto script = InputScript::parse("0 move 0 0\n# two\n" + line + "\n", error, "replay.txt");
    EXPECT_FALSE(script);
    // rfind with position 0 tests for a prefix: the message has to begin with the source and line.
    EXPECT_EQ(error.rfind("replay.txt:3: ", 0), 0u) << error;
    EXPECT_NE(error.find(why), std::string::npos) << error;
    // The 5000-letter word shows the limit at work: 60 letters and three dots are quoted, not the
    // word itself.
    EXPECT_LT(error.size(), 200u);
  }
}

TEST(InputScriptParse, FramesMustNotGoBack) {
  std::string error;
  // Two events may share a frame, so 1, 1, 2 is accepted and only a step back such as 5, 4 is
  // refused. No source name is passed here, and the message then says "input".
  EXPECT_TRUE(InputScript::parse("1 down 0 0\n1 up 0 0\n2 move 0 0\n", error)) << error;
  EXPECT_FALSE(InputScript::parse("5 down 0 0\n4 up 0 0\n", error));
  EXPECT_NE(error.find("input:2: frame 4 comes after frame 5"), std::string::npos) << error;
}

TEST(InputScriptFormat, WhatIsWrittenReadsBackTheSame) {
  // The parser refuses frames that go back, so this list must stay in frame order. The last frame
  // is the largest 64-bit unsigned value, which would be lost in a signed or floating-point type.
  // Values such as 1/3 have no exact decimal form and need enough digits written to come back as
  // the same float.
  const std::vector<InputEvent> events = {
      InputEvent::pointer(0, K::Down, {0.1f, 1079.999f}),
      InputEvent::pointer(0, K::Up, {-0.0001234f, 3.0e7f}),
      InputEvent::pointer(1, K::Move, {1.f / 3.f, 2.f / 3.f}),
      InputEvent::click(9, "Canvas/Panel Setting/Close"),
      InputEvent::click(9, "Odd \"quoted\" \\ name"),
      InputEvent::click(9, "#Score"),  // a name that only looks like an id: quoted
      InputEvent::click(9, "#"),
      InputEvent::call(10, "*", "Slider", "SetValue", -5),
      InputEvent::call(11, "#3", "Button", "Click"),
      InputEvent::keyPress(12, "Escape"),
      InputEvent::focus(12, false),
      InputEvent::focus(13, true),
      InputEvent::pointer(18446744073709551615ull, K::Move, {-1, 1}),
  };
  std::string text;
  for (const auto& e : events) text += formatInputEvent(e) + "\n";
  std::string error;
  auto back = InputScript::parse(text, error);
  ASSERT_TRUE(back) << error << "\n" << text;
  ASSERT_EQ(back->events.size(), events.size());
  // Parsed events carry line numbers and the built ones are given none, so this comparison relies
  // on equality leaving the line out.
  for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(back->events[i], events[i]) << formatInputEvent(events[i]);
}

TEST(InputRecorderTest, WritesAFileThatReplays) {
  // The process id keeps test processes that run at the same time off each other's file.
  const auto path = std::filesystem::temp_directory_path() / ("quiver-rec-" + std::to_string(::getpid()) + ".txt");
  {
    // The inner block ends the recorder's life before the file is loaded.
    InputRecorder rec;
    std::string error;
    ASSERT_TRUE(rec.open(path.string(), error)) << error;
    rec.write(InputEvent::pointer(2, K::Down, {5, 6}));
    // The line break is deliberate: the second half must be written as a comment too, or loading
    // would fail because "second" is not a frame number. Comments are not counted, so eventCount
    // stays at 2.
    rec.comment("click Canvas/Play\nsecond line");
    rec.write(InputEvent::call(3, "Player", "Controil", "OnDie"));
    rec.flush();
    EXPECT_EQ(rec.eventCount(), 2);
  }
  std::string error;
  auto script = InputScript::load(path.string(), error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->events.size(), 2u);
  EXPECT_EQ(script->events[0], InputEvent::pointer(2, K::Down, {5, 6}));
  EXPECT_EQ(script->events[1], InputEvent::call(3, "Player", "Controil", "OnDie"));
  std::filesystem::remove(path);

  InputRecorder bad;
  // The parent folder does not exist, so the file cannot be created.
  EXPECT_FALSE(bad.open("/nonexistent-folder/x/rec.txt", error));
  EXPECT_NE(error.find("cannot be created"), std::string::npos);
  EXPECT_FALSE(InputScript::load("/nonexistent-folder/in.txt", error));
  // A file that cannot be opened has no line to blame, so the message holds just the path and the
  // reason.
  EXPECT_EQ(error, "/nonexistent-folder/in.txt: cannot be read");
}

}  // namespace
