#pragma once
#include <cstddef>
#include <cstdint>

namespace engine {

// The last stage of the sound mix: a peak limiter over interleaved 16-bit
// stereo. Below its ceiling it passes the mix untouched; a frame that would go
// above it lowers the gain at once (no sample leaves above the ceiling, so
// none reaches full scale), and the gain comes back smoothly over `release`
// seconds. Not thread-safe: one audio thread runs it.
class MixLimiter {
 public:
  // -1 dBFS: a little room for what converters and resamplers add after us.
  static constexpr int16_t kCeiling = 29204;

  explicit MixLimiter(int sampleRate, float releaseSeconds = 0.08f);

  void process(int16_t* interleavedStereo, size_t frames);

  float gain() const { return 1 - cut_; }
  // Frames seen, and how many arrived at full scale (already clipped when the
  // voices were summed: a sign the voices need more headroom).
  uint64_t frames() const { return frames_; }
  uint64_t clippedOnArrival() const { return clippedOnArrival_; }
  // Frames the limiter turned down.
  uint64_t limitedFrames() const { return limited_; }
  int peakIn() const { return peakIn_; }

 private:
  float cut_ = 0;  // how far the gain is below 1
  float keep_;     // share of the cut left after each frame
  uint64_t frames_ = 0;
  uint64_t clippedOnArrival_ = 0;
  uint64_t limited_ = 0;
  int peakIn_ = 0;
};

}  // namespace engine
