#include "engine/audio/MixLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine {

MixLimiter::MixLimiter(int sampleRate, float releaseSeconds)
    : keep_(std::exp(-1 / (std::max(releaseSeconds, 1e-4f) * static_cast<float>(sampleRate)))) {}

void MixLimiter::process(int16_t* s, size_t frames) {
  for (size_t i = 0; i < frames; ++i, s += 2) {
    const int peak = std::max(std::abs(int(s[0])), std::abs(int(s[1])));
    peakIn_ = std::max(peakIn_, peak);
    clippedOnArrival_ += peak >= 32767;
    float gain = 1 - cut_;
    if (static_cast<float>(peak) * gain > kCeiling) {
      gain = static_cast<float>(kCeiling) / static_cast<float>(peak);
      cut_ = 1 - gain;
    }
    if (cut_ > 0) {
      ++limited_;
      // Towards zero, so the ceiling holds exactly.
      s[0] = static_cast<int16_t>(static_cast<float>(s[0]) * gain);
      s[1] = static_cast<int16_t>(static_cast<float>(s[1]) * gain);
      cut_ *= keep_;                // the cut itself decays, so the gain never stalls short of 1
      if (cut_ < 1e-4f) cut_ = 0;  // the last 0.001 dB is not heard
    }
  }
  frames_ += frames;
}

}  // namespace engine
