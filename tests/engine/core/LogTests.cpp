// The log as the last guard of the terminal: whatever a message quotes, each
// line is kept and echoed as one printable line of bounded length.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"

using namespace engine;

namespace {

TEST(Printable, EscapesControlsAndBadBytesAndKeepsUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"two\nlines\r\tand\x1b[31m red\x7f", "two\\nlines\\r\\tand\\x1b[31m red\\x7f"},
      {"caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x8e\xaf", "caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x8e\xaf"},
      {"cut \xc3", "cut \\xc3"},                      // a character's first byte alone
      {"\xc0\xaf \xed\xa0\x80 \xff", "\\xc0\\xaf \\xed\\xa0\\x80 \\xff"},  // overlong, surrogate, never UTF-8
      {std::string("nul\0byte", 8), "nul\\x00byte"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(printable(text), shown);
}

TEST(Printable, CutsAtACharactersBoundary) {
  EXPECT_EQ(printable("abcdef", 4), "abcd...");
  EXPECT_EQ(printable("abcd", 4), "abcd");
  EXPECT_EQ(printable("ab\xc3\xa9z", 3), "ab...") << "never half a character";
  EXPECT_EQ(printable("ab\ncd", 3), "ab...") << "never half an escape";
  EXPECT_EQ(quote(std::string(1000, 'x')), "\"" + std::string(60, 'x') + "...\"");
}

TEST(LogLines, AreOnePrintableLineOfBoundedLength) {
  Log::setEcho(false);
  Log::clear();
  Log::error("first\nsecond \x1b]0;title\x07");
  Log::warning(std::string(64 << 20, 'w'));
  Log::setEcho(true);
  ASSERT_EQ(Log::lines().size(), 2u);
  EXPECT_EQ(Log::lines()[0].text, "first\\nsecond \\x1b]0;title\\x07");
  EXPECT_LE(Log::lines()[1].text.size(), Log::kMaxLineBytes + 3);
  EXPECT_EQ(Log::lines()[1].text.substr(Log::kMaxLineBytes), "...");
  Log::clear();
}

}  // namespace
