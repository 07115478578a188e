// Float text read and written by the portable helpers gives what the C++
// library's from_chars and to_chars give (the desktop's library has both).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "engine/core/NumberText.h"

namespace {

using engine::parseFloat;
using engine::shortestDecimal;

struct Parsed {
  bool ok;
  float value;
};

Parsed standardParse(const std::string& s) {
  float v = 12345.f;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return {ec == std::errc() && end == s.data() + s.size(), v};
}

bool sameBits(float a, float b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  uint32_t x, y;
  std::memcpy(&x, &a, 4);
  std::memcpy(&y, &b, 4);
  return x == y;
}

TEST(NumberText, ParsesAsFromCharsDoes) {
  const char* cases[] = {
      "0", "-0", "1", "0.1", "-2.5", ".5", "5.", "1e3", "1E-3", "3.4028234e38", "1e39", "-1e39",
      "1e-45", "1e-46", "1.17549435e-38", "7e-39", "inf", "-Infinity", "nan", "NaN",
      "", "-", "+1", " 1", "1 ", "1e", "1e+", "0x10", "-0x1p3", "1.2.3", "abc", "12px", "--1", "e5", ".",
      "00012", "123456789012345678901234567890", "0.000000000000000000000000000000000000000000001",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    const Parsed want = standardParse(c);
    float got = 12345.f;
    EXPECT_EQ(parseFloat(c, got), want.ok);
    if (want.ok) EXPECT_TRUE(sameBits(got, want.value)) << got << " vs " << want.value;
    else EXPECT_EQ(got, 12345.f);  // untouched when refused
  }
}

double standardShortest(float f) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, f);
  return std::strtod(std::string(buf, res.ptr).c_str(), nullptr);
}

TEST(NumberText, ShortestDecimalIsToCharsValue) {
  // Powers of two (where the gap below is half the gap above), the extremes,
  // and a sweep of random bit patterns.
  std::vector<float> values = {0.f, -0.f, 0.1f, 1.f / 3.f, 16777216.f, 1e-45f, std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::min(), 123.456f, -9.99f};
  for (int e = -149; e <= 127; ++e) values.push_back(std::ldexp(1.f, e));
  std::mt19937 rng(7);
  while (values.size() < 200000) {
    const uint32_t bits = rng();
    float f;
    std::memcpy(&f, &bits, 4);
    if (std::isfinite(f)) values.push_back(f);
  }
  int wrong = 0;
  for (float f : values)
    if (shortestDecimal(f) != standardShortest(f) && ++wrong <= 5)
      ADD_FAILURE() << "float " << std::hexfloat << f << ": " << shortestDecimal(f) << " vs " << standardShortest(f);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
