#include "engine/core/NumberText.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace engine {

bool parseFloat(std::string_view text, float& out) {
  if (text.empty()) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i >= text.size()) return false;
  const unsigned char first = static_cast<unsigned char>(text[i]);
  // strtof also takes what from_chars does not: space, '+', "0x...".
  if (!std::isdigit(first) && first != '.' && std::tolower(first) != 'i' && std::tolower(first) != 'n')
    return false;
  if (first == '0' && i + 1 < text.size() && std::tolower(static_cast<unsigned char>(text[i + 1])) == 'x') return false;
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return false;
  // Out of range: an overflow to infinity, or an underflow to zero (a
  // subnormal result is a value like any other).
  if (errno == ERANGE && (std::isinf(v) || v == 0)) return false;
  out = v;
  return true;
}

namespace {

// Whether the decimal `mantissa` x 10^`exponent` reads back as `value`; its text in `out`.
bool readsBack(long long mantissa, int exponent, float value, char (&out)[48]) {
  std::snprintf(out, sizeof out, "%llde%d", mantissa, exponent);
  return std::strtof(out, nullptr) == value;
}

}  // namespace

double shortestDecimal(float value) {
  if (value == 0) return 0.0 * (std::signbit(value) ? -1 : 1);
  const bool negative = value < 0;
  const float magnitude = std::fabs(value);
  char buf[48];
  for (int digits = 1; digits <= 9; ++digits) {
    // The nearest decimal of these many significant digits, then its
    // neighbours: below a power of two the gap is half the gap above, so the
    // nearest may miss while a neighbour reads back.
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, static_cast<double>(magnitude));
    const char* e = std::strchr(buf, 'e');
    std::string mantissaText;
    for (const char* c = buf; c < e; ++c)
      if (*c != '.') mantissaText += *c;
    const long long mantissa = std::atoll(mantissaText.c_str());
    const int point = std::atoi(e + 1);  // the exponent of the first digit
    char text[48];
    bool found = false;
    for (long long m : {mantissa, mantissa - 1, mantissa + 1}) {
      if (m > 0 && readsBack(m, point - digits + 1, magnitude, text)) {
        found = true;
        break;
      }
    }
    if (!found) continue;
    // to_chars writes the shorter of fixed and scientific notation (fixed on a
    // tie); a whole number written fixed is the float's exact value.
    long long m = std::atoll(text);
    int used = digits;
    while (used > 1 && m % 10 == 0) m /= 10, --used;
    const int sciLength = used + (used > 1 ? 1 : 0) + 4;  // d.ddde+XX
    if (point + 1 >= used && point + 1 <= sciLength) return static_cast<double>(value);
    const double shortest = std::strtod(text, nullptr);
    return negative ? -shortest : shortest;
  }
  return static_cast<double>(value);  // not reached: nine digits always read back
}

}  // namespace engine
