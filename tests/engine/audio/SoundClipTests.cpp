#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "engine/audio/SoundClip.h"
#include "engine/data/Assets.h"

using namespace engine;

namespace {

// Without an error pointer a refused definition fails the test; with one, the caller expects to
// look at the refusal itself. The check does not stop the test, so a null clip still reaches the
// caller.
std::shared_ptr<SoundClip> synth(const char* json, std::string* error = nullptr) {
  std::string err;
  auto clip = SoundClip::fromJson("test", Json::parse(json), err);
  if (error) *error = err;
  EXPECT_TRUE(clip || error) << err;
  return clip;
}

// Rounds because a product such as 0.35 times the rate can fall just under a whole number in
// binary floating point, and truncation would then lose a sample.
size_t samplesFor(double seconds) { return static_cast<size_t>(std::lround(seconds * SoundClip::kSampleRate)); }

// Upward zero crossings between two times: a pitch estimate.
double frequencyBetween(const SoundClip& c, double from, double to) {
  const auto& s = c.samples();
  int crossings = 0;
  // Starts one sample into the window so that s[i - 1] exists even when from is 0.
  for (size_t i = samplesFor(from) + 1; i < samplesFor(to) && i < s.size(); ++i)
    if (s[i - 1] < 0 && s[i] >= 0) ++crossings;
  // One crossing more or less shifts the result by 1 / (to - from): about 3.3 Hz over 0.3 s and
  // 6.25 Hz over 0.16 s, which is why the callers' tolerances are 8 and 15. The divisor is the
  // window asked for, so a window running past the clip's end reads low.
  return crossings / (to - from);
}

// Level as a fraction of full scale, so a constant 32767 gives 1. The sum is kept in double
// because squared samples soon outgrow 16 bits.
double rmsBetween(const SoundClip& c, double from, double to) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = samplesFor(from); i < samplesFor(to) && i < c.samples().size(); ++i, ++n)
    sum += static_cast<double>(c.samples()[i]) * c.samples()[i];
  // A window wholly past the end of the clip has no samples and counts as silence, avoiding a
  // division by zero.
  return n ? std::sqrt(sum / n) / 32767.0 : 0;
}

TEST(SoundClipSynthesis, LengthFollowsTheTimingOfEveryLayer) {
  struct Case {
    const char* json;
    double seconds;
  } cases[] = {
      // start + duration + release of the latest layer
      {R"({"layers": [{"wave": "sine", "note": "A4", "start": 0.1, "duration": 0.2, "release": 0.05},
                      {"wave": "noise", "duration": 0.1}]})",
       0.35},
      // notes on a step of 0.25 s: the last ends at (3 + 1) * 0.25 + release
      {R"({"layers": [{"wave": "square", "step": 0.25, "release": 0.1,
                       "notes": [[0, "C5", 1], [1, "E5", 1], [3, ["C5", "G5"], 1]]}]})",
       1.1},
      // an explicit length cuts the tail
      {R"({"length": 0.2, "layers": [{"wave": "saw", "freq": 110, "duration": 1}]})", 0.2},
      // a loop is exactly its length, its tail folded over its start
      {R"({"length": 0.5, "loop": true, "echo": {"delay": 0.2},
           "layers": [{"wave": "triangle", "note": "E4", "duration": 0.4, "release": 0.3}]})",
       0.5},
  };
  // The looping case would ring on to 0.4 + 0.3 = 0.7 s without its length, so 0.2 s of release
  // has to fold back for the size to stay at 0.5 s.
  for (auto& c : cases) {
    auto clip = synth(c.json);
    ASSERT_TRUE(clip) << c.json;
    EXPECT_EQ(clip->samples().size(), samplesFor(c.seconds)) << c.json;
    // The right size alone would also fit a buffer of zeros, so the level is checked too.
    EXPECT_GT(clip->rms(), 0.01f) << c.json;
  }
}

TEST(SoundClipSynthesis, PitchesSweepsAndSequencesSoundWhereAsked) {
  auto a4 = synth(R"({"layers": [{"wave": "sine", "note": "A4", "duration": 0.5}]})");
  // The window from 0.1 to 0.4 s keeps clear of the note's attack and release.
  EXPECT_NEAR(frequencyBetween(*a4, 0.1, 0.4), 440, 8);
  auto fs5 = synth(R"({"layers": [{"wave": "sine", "note": "F#5", "duration": 0.5}]})");
  // F#5 lies nine semitones above A4: 440 * 2^(9/12) = 739.99.
  EXPECT_NEAR(frequencyBetween(*fs5, 0.1, 0.4), 739.99, 8);
  auto hz = synth(R"({"layers": [{"wave": "sine", "freq": 300, "duration": 0.5}]})");
  EXPECT_NEAR(frequencyBetween(*hz, 0.1, 0.4), 300, 8);

  // A downward sweep over the note: high at the start, an octave lower at the end.
  auto sweep = synth(R"({"layers": [{"wave": "sine", "freq": 800, "to": 400, "duration": 1, "release": 0}]})");
  // The bounds leave the curve of the sweep open. The first tenth averages about 780 Hz on a
  // straight glide and 773 Hz on a geometric one; the last tenth about 420 or 414 Hz.
  EXPECT_GT(frequencyBetween(*sweep, 0.0, 0.1), 740);
  EXPECT_LT(frequencyBetween(*sweep, 0.9, 1.0), 440);

  // A sequence: the second note is heard in its own slot, silence between.
  auto seq = synth(R"({"layers": [{"wave": "sine", "release": 0.01,
                                    "notes": [[0, "A4", 0.2], [0.4, "A5", 0.2]]}]})");
  // With no step given, the times in the notes are seconds. The first note has died away by 0.2 +
  // 0.01 = 0.21 s and the second begins at 0.4 s, so 0.25 to 0.38 s must be silent.
  EXPECT_NEAR(frequencyBetween(*seq, 0.02, 0.18), 440, 15);
  EXPECT_LT(rmsBetween(*seq, 0.25, 0.38), 0.001);
  EXPECT_NEAR(frequencyBetween(*seq, 0.42, 0.58), 880, 15);
}

TEST(SoundClipSynthesis, EnvelopeShapesTheLevel) {
  auto pluck = synth(R"({"layers": [{"wave": "triangle", "note": "A3", "duration": 0.5,
                                     "attack": 0.001, "decay": 0.3, "sustain": 0, "release": 0.1}]})");
  EXPECT_GT(rmsBetween(*pluck, 0.0, 0.05), 4 * rmsBetween(*pluck, 0.2, 0.25));
  EXPECT_LT(rmsBetween(*pluck, 0.35, 0.5), 0.001);  // decayed to the zero sustain
  auto pad = synth(R"({"layers": [{"wave": "sine", "note": "A3", "duration": 0.5, "attack": 0.4}]})");
  // On a straight 0.4 s attack the level after 0.05 s is at most 0.05 / 0.4, an eighth of the full
  // level, so a factor of 4 leaves room.
  EXPECT_LT(rmsBetween(*pad, 0.0, 0.05), rmsBetween(*pad, 0.4, 0.5) / 4);
  EXPECT_EQ(pad->samples().front(), 0);
}

TEST(SoundClipSynthesis, FiltersTakeOutTheirBand) {
  auto bright = synth(R"({"layers": [{"wave": "noise", "duration": 0.5}]})");
  auto dark = synth(R"({"layers": [{"wave": "noise", "duration": 0.5, "filter": {"type": "lowpass", "cutoff": 300}}]})");
  // White noise crosses zero about every other sample; low-passed noise far less.
  EXPECT_GT(frequencyBetween(*bright, 0.1, 0.4), 5000);
  EXPECT_LT(frequencyBetween(*dark, 0.1, 0.4), 1000);
}

TEST(SoundClipSynthesis, LoudMixesAreScaledDownNotClipped) {
  auto loud = synth(R"({"gain": 4, "layers": [{"wave": "square", "chord": ["C4", "E4", "G4"], "duration": 0.3}]})");
  // Clipping would leave the peak at full scale and fail this bound. The next one fails if the mix
  // is turned down further than it needs.
  EXPECT_LE(loud->peak(), 0.99f);
  EXPECT_GT(loud->peak(), 0.9f);
}

TEST(SoundClipSynthesis, BadDataSaysWhereAndWhat) {
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"layers": [{"wave": "sinus", "note": "A4", "duration": 1}]})",
       "layers/0/wave: unknown wave \"sinus\" (expected sine, square, saw, triangle or noise)"},
      {R"({"layers": [{"wave": "sine", "note": "A4"}]})", "layers/0/duration: missing"},
      {R"({"layers": [{"wave": "sine", "note": "H4", "duration": 1}]})", "layers/0/note: \"H4\" is not a note name"},
      {R"({"layers": [{"wave": "sine", "duration": 1}]})", "layers/0: a pitched wave needs a note, freq or chord"},
      {R"({"layers": [{"wave": "sine", "freq": -5, "duration": 1}]})", "layers/0/freq: must be between 1 and 20000"},
      {R"({"layers": [{"wave": "sine", "note": "A4", "duration": 1, "volume": 2}]})",
       "layers/0/volume: unknown key"},
      {R"({"layers": [{"wave": "sine", "notes": [[0, "A4"]]}]})", "layers/0/notes/0: a note is [at, note, dur]"},
      {R"({"layers": [{"wave": "sine", "notes": [[0, "A4", 1], {"at": 1, "note": "Q"}]}]})",
       "layers/0/notes/1/note: \"Q\" is not a note name"},
      {R"({"layers": [{"wave": "noise", "duration": 1, "filter": {"type": "notch", "cutoff": 100}}]})",
       "layers/0/filter/type: expected \"lowpass\", \"highpass\" or \"bandpass\""},
      {R"({"loop": true, "layers": [{"wave": "noise", "duration": 1}]})", "loop: a looping clip needs its length"},
      {R"({"layers": []})", "layers: missing"},
      {R"({"layers": [{"wave": "noise", "duration": 25, "release": 10}]})", "the limit is 30 s"},
      {R"("beep")", "expected an object"},
  };
  for (auto& c : cases) {
    std::string error;
    // Passing the error pointer tells synth that a null clip is acceptable here.
    auto clip = synth(c.json, &error);
    EXPECT_FALSE(clip) << c.json;
    // Looks for a part of the text, so a case may give only the telling words. The 30 s case does
    // so: 25 + 10 = 35 s is over the limit.
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
  }
}

TEST(SoundClipSynthesis, WavImageHoldsTheSamples) {
  auto clip = SoundClip::fromSamples("s", {0, 1000, -1000, 32767});
  auto wav = clip->wavBytes();
  // A 44-byte header followed by four samples of two bytes each.
  ASSERT_EQ(wav.size(), 44u + 8u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
  // The sample rate is a little-endian field at offset 24; its fourth byte is left out, as it is
  // zero for any rate below 2^24.
  EXPECT_EQ(wav[24] | wav[25] << 8 | wav[26] << 16, SoundClip::kSampleRate);
  // Samples start at byte 44, so bytes 46 and 47 are the second one: 0xE8, 0x03 gives 0x03E8 =
  // 1000.
  EXPECT_EQ(static_cast<int16_t>(wav[46] | wav[47] << 8), 1000);
}

// The game's own clips, as shipped.
TEST(ShippedSounds, EveryClipSynthesisesToAnAudibleSoundOfItsLength) {
  struct Expect {
    const char* name;
    double minSeconds, maxSeconds;
  } clips[] = {
      {"bow", 0.15, 0.6},     {"hitBody", 0.08, 0.5}, {"hitWood", 0.08, 0.5}, {"score", 0.03, 0.25},
      {"heal", 0.3, 1.5},     {"whoosh", 0.2, 1.0},   {"fanfare", 0.8, 3.0},  {"menuTune", 4.0, 20.0},
  };
  // The parser has to be registered before the first get. Each test that loads assets does so
  // itself, so it also works when run alone.
  Assets::registerParser(SoundClip::kAssetFolder, &Assets::parseAs<SoundClip>);
  for (auto& e : clips) {
    std::string error;
    auto clip = Assets::get<SoundClip>(e.name, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_GE(clip->length(), e.minSeconds) << e.name;
    EXPECT_LE(clip->length(), e.maxSeconds) << e.name;
    EXPECT_GT(clip->rms(), 0.03f) << e.name;
    EXPECT_GT(clip->peak(), 0.3f) << e.name;
    EXPECT_LE(clip->peak(), 0.99f) << e.name;
    // Starts without a click: the first millisecond is quiet.
    EXPECT_LT(std::abs(clip->samples().front()), 2000) << e.name;
  }
  // The menu tune loops: its level at the wrap is like its level elsewhere (no gap).
  auto tune = Assets::get<SoundClip>("menuTune");
  ASSERT_TRUE(tune);
  // Measures the last 0.1 s, just before the wrap, where a tail that faded to silence would be
  // heard as a gap on every repeat.
  EXPECT_GT(rmsBetween(*tune.get(), tune->length() - 0.1, tune->length()), 0.01);
}

// FNV-1a over a clip's samples, low byte first.
uint64_t fingerprint(const std::vector<int16_t>& samples) {
  // The fingerprints in the table below depend on this starting value and on the multiplier, so
  // neither can change without remaking them all.
  uint64_t h = 1469598103934665603ull;
  for (int16_t s : samples) {
    // Going through uint16_t stops a negative sample from spreading its sign into the upper bits
    // of the hash: -1 becomes 0xFFFF and feeds in 0xFF twice. Taking bytes by shifting also makes
    // the result independent of the host's byte order.
    const auto u = static_cast<uint16_t>(s);
    h = (h ^ (u & 0xff)) * 1099511628211ull;
    h = (h ^ (u >> 8)) * 1099511628211ull;
  }
  return h;
}

// A lock against unintended change, not a test of correctness: these counts
// and fingerprints are simply what the synthesis made when they were recorded
// (this test prints the new ones), so any change to a shipped clip's samples
// fails here, and a clip made when it is first heard is the same clip to the
// bit. Whether a clip is right is checked above (length, loudness, peaks, a
// clean start, the loop's seam) and by the synthesis tests. After a change
// that is meant (a clip's data, or the synthesis with kSynthesisVersion
// raised), listen to it, then record the printed values here.
TEST(ShippedSounds, LockedSamplesChangeOnlyOnPurpose) {
  struct Expect {
    const char* name;
    size_t count;
    uint64_t fingerprint;
  } clips[] = {
      {"bow", 15435, 0xbf93bcf816fab711ull},
      {"hitBody", 7938, 0x5724cdcc8ed9c36cull},
      {"hitWood", 7056, 0x6f9e134218dc88c3ull},
      {"score", 3528, 0x8617a9df6b310d3aull},
      {"heal", 51189, 0x161e088e7e0589a7ull},
      {"whoosh", 21168, 0x4ca885ab5a5d2840ull},
      {"fanfare", 92514, 0xa8c5cdc6a4b95776ull},
      {"menuTune", 352800, 0x76ea37af8d48131bull},
  };
  Assets::registerParser(SoundClip::kAssetFolder, &Assets::parseAs<SoundClip>);
  for (auto& e : clips) {
    std::string error;
    auto clip = Assets::get<SoundClip>(e.name, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_FLOAT_EQ(clip->length(), static_cast<float>(e.count) / SoundClip::kSampleRate) << e.name;
    EXPECT_EQ(clip->samples().size(), e.count) << e.name;
    EXPECT_EQ(fingerprint(clip->samples()), e.fingerprint)
        << e.name << " changed; if that is meant, record 0x" << std::hex << fingerprint(clip->samples());
  }
}

// A clip is checked at load and made when its samples are first asked for:
// its length is known before, and two threads asking at once get one synthesis.
TEST(SoundClipSynthesis, SamplesAreMadeOnceOnFirstUseFromWhicheverThreadAsks) {
  const char* json = R"({"layers": [{"wave": "saw", "note": "C4", "duration": 0.4, "filter": {"cutoff": 900}}],
                         "echo": {"delay": 0.05}})";
  // The counter covers every clip in the process, so only its change since this point means
  // anything.
  const uint64_t before = SoundClip::synthesisCount();
  auto clip = synth(json);
  ASSERT_TRUE(clip);
  EXPECT_EQ(SoundClip::synthesisCount(), before) << "loading synthesises nothing";
  EXPECT_FALSE(clip->ready());
  const float length = clip->length();

  // A small barrier: each thread counts itself down and then spins until both have arrived, so the
  // two calls to samples() come as close together as possible.
  std::atomic<int> waiting{2};
  const std::vector<int16_t>* seen[2] = {nullptr, nullptr};
  auto ask = [&](int i) {
    waiting.fetch_sub(1);
    while (waiting.load() > 0) std::this_thread::yield();
    // Each thread writes only its own slot, and the slots are read after the joins, so they need
    // no lock.
    seen[i] = &clip->samples();
  };
  std::thread a(ask, 0), b(ask, 1);
  a.join();
  b.join();
  EXPECT_EQ(SoundClip::synthesisCount(), before + 1);
  EXPECT_TRUE(clip->ready());
  // Equal addresses show that both threads got the one stored buffer and not two equal copies.
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(clip->samples().size(), clip->sampleCount());
  EXPECT_FLOAT_EQ(length, static_cast<float>(clip->samples().size()) / SoundClip::kSampleRate);
  // Asking again, or for what is made from the samples, makes nothing more.
  clip->peak(), clip->rms(), clip->wavBytes();
  EXPECT_EQ(SoundClip::synthesisCount(), before + 1);
  // Comes after the last count check because it builds a second clip, which has samples of its own
  // to make.
  EXPECT_EQ(synth(json)->samples(), clip->samples()) << "the same definition makes the same samples";
}

TEST(ShippedSounds, ABadClipFileNamesTheFileAndTheClip) {
  namespace fs = std::filesystem;
  const std::string saved = Assets::root();
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path root = fs::temp_directory_path() / ("quiver-sounds-" + std::to_string(::getpid()));
  fs::create_directories(root / "sounds");
  // The temporary stream closes at the end of the statement, so the file is complete before
  // anything reads it.
  std::ofstream(root / "sounds" / "bad.json") << R"({"beep": {"layers": [{"wave": "sine", "duration": 1}]}})";
  Assets::setRoot(root.string());
  Assets::registerParser(SoundClip::kAssetFolder, &Assets::parseAs<SoundClip>);
  std::string error;
  // A soft check, so that a failure still reaches the lines below that restore the root and remove
  // the folder.
  EXPECT_FALSE(Assets::get<SoundClip>("beep", &error));
  // The message is built from the outside in: the file relative to the root, the clip's key in
  // that file, then the place and fault within the definition.
  EXPECT_EQ(error, "sounds/bad.json: /beep: layers/0: a pitched wave needs a note, freq or chord");
  Assets::setRoot(saved);
  fs::remove_all(root);
}


}  // namespace
