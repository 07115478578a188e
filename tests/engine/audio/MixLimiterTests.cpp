/*
 * Feeds one limiter quiet, clipped and again quiet sound, in that order, because its gain carries
 * over from one process call to the next. Buffers are interleaved stereo, while process counts
 * frames, hence the halved sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/MixLimiter.h"

using engine::MixLimiter;

namespace {

// `seconds` of a stereo sine at `level` (of full scale).
std::vector<int16_t> tone(float level, float seconds) {
  std::vector<int16_t> s(static_cast<size_t>(seconds * 44100) * 2);
  for (size_t i = 0; i < s.size() / 2; ++i)
    s[2 * i] = s[2 * i + 1] =
        static_cast<int16_t>(std::lround(level * 32767 * std::sin(2 * 3.14159265 * 440 * static_cast<double>(i) / 44100)));
  return s;
}

// Widened to int because the magnitude of -32768 does not fit in int16_t.
int peak(const std::vector<int16_t>& s, size_t from = 0) {
  int p = 0;
  for (size_t i = from; i < s.size(); ++i) p = std::max(p, std::abs(int(s[i])));
  return p;
}

TEST(MixLimiter, HoldsItsCeilingAndLetsQuietSoundPassOnceTheLoudOneIsOver) {
  MixLimiter limiter(44100);
  std::vector<int16_t> quiet = tone(0.4f, 0.2f);
  const std::vector<int16_t> untouched = quiet;
  limiter.process(quiet.data(), quiet.size() / 2);
  EXPECT_EQ(quiet, untouched) << "below the ceiling nothing changes";

  std::vector<int16_t> clipped(44100, 32767);  // a sum that arrived clipped, and one just below
  for (size_t i = 1; i < clipped.size(); i += 2) clipped[i] = -32768;
  limiter.process(clipped.data(), clipped.size() / 2);
  EXPECT_LE(peak(clipped), MixLimiter::kCeiling);
  // 44100 samples are 22050 frames, and the count matches the frames.
  EXPECT_EQ(limiter.clippedOnArrival(), clipped.size() / 2);

  std::vector<int16_t> after = tone(0.4f, 1.f);
  limiter.process(after.data(), after.size() / 2);
  const size_t halfSecond = 44100;  // frames in, both channels
  // Skips the first 22050 frames, where the gain may still be recovering, and compares the rest
  // with an unprocessed tone.
  EXPECT_EQ(peak(after, halfSecond), peak(tone(0.4f, 1.f), halfSecond)) << "the gain came back";
  EXPECT_FLOAT_EQ(limiter.gain(), 1.f);
}

}  // namespace
