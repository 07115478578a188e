#include "engine/audio/MixLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine {

MixLimiter::MixLimiter(int sampleRate, float releaseSeconds)
    : release_(1 - std::exp(-1 / (std::max(releaseSeconds, 1e-4f) * static_cast<float>(sampleRate)))) {}

void MixLimiter::process(int16_t* s, size_t frames) {
  for (size_t i = 0; i < frames; ++i, s += 2) {
    const int peak = std::max(std::abs(int(s[0])), std::abs(int(s[1])));
    peakIn_ = std::max(peakIn_, peak);
    clippedOnArrival_ += peak >= 32767;
    if (static_cast<float>(peak) * gain_ > kCeiling) gain_ = static_cast<float>(kCeiling) / static_cast<float>(peak);
    if (gain_ < 1) {
      ++limited_;
      // Towards zero, so the ceiling holds exactly.
      s[0] = static_cast<int16_t>(static_cast<float>(s[0]) * gain_);
      s[1] = static_cast<int16_t>(static_cast<float>(s[1]) * gain_);
      gain_ = std::min(1.f, gain_ + (1 - gain_) * release_ + 1e-7f);
    }
  }
  frames_ += frames;
}

}  // namespace engine
