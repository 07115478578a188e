#pragma once
// Numbers read from and written as text the same way on every C++ library the
// game is built with: std::from_chars and std::to_chars for floats are not in
// every release (the web build's libc++ lacks them), so these stand in, with
// the standard calls' results.
#include <string_view>

namespace engine {

// Reads the whole of `text` as a float, as std::from_chars would in its general
// format: an optional '-', decimal digits with an optional point and exponent,
// or "inf", "infinity", "nan" (any case). No leading space or '+', no
// hexadecimal. A value too large for a float (or a nonzero one that would
// round to zero) is refused. Returns false, `out` untouched, when refused.
bool parseFloat(std::string_view text, float& out);

// The shortest decimal that reads back as exactly `value` (the value
// std::to_chars(float) writes: 0.1 for 0.1f, not 0.10000000149011612), as a
// double. `value` must be finite.
double shortestDecimal(float value);

}  // namespace engine
