/*
 * Turns a JSON sound definition into 16-bit mono samples, in two stages. Loading parses and checks
 * the definition into a recipe of layers and notes, fixes the sample count and hands the clip to
 * the load watcher. The samples are made later, on the first call that needs them, from whichever
 * thread that is; a once-flag and an atomic ready flag let threads share the result. Synthesis
 * adds each voice into one float buffer, then applies echo, loop or cut, a DC blocker and gain,
 * before scaling to integers. Measuring and WAV output go through the same accessor, so they too
 * can set off synthesis.
 */
#include "engine/audio/SoundClip.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/data/DataCheck.h"

namespace engine {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kMaxSeconds = 30.f;  // a bigger clip is a data mistake, not a sound

// A data error at a JSON path inside the definition.
using ClipError = DataError;

// Counts clips made from a recipe. Clips built from ready samples do not add to it.
std::atomic<uint64_t> syntheses{0};

// Guards the watcher and stays locked while the watcher runs. The mutex is not recursive, so a
// watcher that loads a clip or sets a watcher on the same thread would lock it twice.
std::mutex watcherMutex;
SoundClip::LoadWatcher& watcher() {
  static SoundClip::LoadWatcher w;
  return w;
}
std::string shortNumber(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Checks the value as a double before narrowing it. The finite test has to be there, because a NaN
// would pass both range comparisons.
float number(const Json& j, const std::string& path, float lo, float hi) {
  if (!j.is_number()) throw ClipError(path, "expected a number, got " + detail::summary(j));
  const double v = j.get<double>();
  if (!std::isfinite(v) || v < lo || v > hi)
    throw ClipError(path, "must be between " + shortNumber(lo) + " and " + shortNumber(hi) + ", got " + detail::summary(j));
  return static_cast<float>(v);
}

// The default skips the range check, so a caller can pass 0 for "not given" where 0 is outside the
// range, as with a filter's `to`. A key that is present but null is an error, not the default.
float numberOr(const Json& obj, const char* key, const std::string& path, float def, float lo, float hi) {
  auto it = obj.find(key);
  return it == obj.end() ? def : number(*it, joinDataPath(path, key), lo, hi);
}

// "A4" = 440 Hz; letter, optional # or b, octave (-1..9).
float noteFrequency(const std::string& text, const std::string& path) {
  // Semitones above C, because octave numbers change at C and not at A.
  static const int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  const auto bad = [&] { return ClipError(path, quote(text) + " is not a note name like \"A4\", \"C#5\" or \"Eb3\""); };
  if (text.size() < 2) throw bad();
  // The letter may be in either case, but the flat sign is a lowercase b: "bb3" is B flat 3. The
  // cast matters because toupper is undefined for negative char values.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (letter < 'A' || letter > 'G') throw bad();
  int semi = kSemis[letter - 'A'];
  size_t i = 1;
  if (text[i] == '#') ++semi, ++i;
  else if (text[i] == 'b') --semi, ++i;
  const std::string oct = text.substr(i);
  // Empty catches a bare "C#"; two characters are enough for "-1".
  if (oct.empty() || oct.size() > 2) throw bad();
  int octave = 0;
  try {
    size_t used = 0;
    // stoi stops at the first character it cannot use, so `used` is what rejects "4x".
    octave = std::stoi(oct, &used);
    if (used != oct.size()) throw bad();
  } catch (const std::logic_error&) {
    throw bad();
  }
  if (octave < -1 || octave > 9) throw bad();
  // A4 gives (4 + 1) * 12 + 9 = 69, hence 440 Hz. An accidental may cross the octave: B#4 gives 60
  // + 12 = 72, the same as C5.
  const int midi = (octave + 1) * 12 + semi;
  return 440.f * std::pow(2.f, (midi - 69) / 12.f);
}

// A pitch: a frequency in Hz or a note name.
float pitch(const Json& j, const std::string& path) {
  // Names need no range check here: the lowest, Cb-1, is about 7.7 Hz and the highest, B#9, about
  // 16.7 kHz, both inside the range for plain numbers.
  if (j.is_string()) return noteFrequency(j.get<std::string>(), path);
  return number(j, path, 1.f, 20000.f);
}

// One pitch or a chord ([pitch, ...]).
std::vector<float> pitches(const Json& j, const std::string& path) {
  std::vector<float> out;
  if (j.is_array()) {
    // The result thus has at least one pitch, which leaves an empty list free to mean "no pitch
    // given" in a Note.
    if (j.empty()) throw ClipError(path, "a chord needs at least one note");
    for (size_t i = 0; i < j.size(); ++i) out.push_back(pitch(j[i], path + "/" + std::to_string(i)));
  } else {
    out.push_back(pitch(j, path));
  }
  return out;
}

enum class Wave { Sine, Square, Saw, Triangle, Noise };
enum class FilterType { None, Lowpass, Highpass, Bandpass };

// Times are in seconds and levels run from 0 to 1. The level rises linearly, falls to the sustain
// level, and after the hold fades to zero.
struct Envelope {
  float attack = 0.005f, decay = 0.f, sustain = 1.f, release = 0.05f;
  // Level at `t` seconds into a note held for `hold` seconds.
  float at(float t, float hold) const {
    // A zero attack or decay fails its comparison, so neither division sees a zero. With attack
    // 0.01, decay 0.1 and sustain 0.5, the level at 0.06 s has k = 0.5 and is 0.5 + 0.5 * 0.25 =
    // 0.625.
    const auto held = [&](float x) {
      if (x < attack) return x / attack;
      x -= attack;
      if (x < decay) {
        const float k = 1.f - x / decay;
        return sustain + (1.f - sustain) * k * k;  // fast then slow, like a plucked string
      }
      return sustain;
    };
    if (t < hold) return held(t);
    if (release <= 0) return 0.f;
    const float k = 1.f - (t - hold) / release;
    // The fade starts from the level reached at the end of the hold, so a note shorter than its
    // attack does not jump: attack 0.1 held for 0.05 s fades from 0.5. Halfway through the release
    // a quarter of that level is left.
    return k <= 0 ? 0.f : held(hold) * k * k;
  }
};

// Times are in seconds, with the layer's step already applied. Each frequency becomes a voice of
// its own.
struct Note {
  float at = 0, dur = 0, gain = 1;
  std::vector<float> freqs;  // empty: unpitched noise
};

// Settings shared by the notes of one layer. The zeros of `to`, `sweepTime` and `cutoffTo` mean
// "not given", and renderVoice tests for them.
struct Layer {
  Wave wave = Wave::Sine;
  float gain = 1, duty = 0.5f;
  Envelope env;
  float bend = 0;        // semitones over the sweep
  float to = 0;          // absolute end pitch of a single note (0: none)
  float sweepTime = 0;   // seconds; 0: the note's length
  bool linearSweep = false;
  float vibratoRate = 0, vibratoDepth = 0;  // Hz, semitones
  FilterType filter = FilterType::None;
  float cutoff = 1000, cutoffTo = 0, q = 0.707f;
  uint32_t seed = 1;
  std::vector<Note> notes;
};

Wave parseWave(const Json& j, const std::string& path) {
  if (!j.is_string()) throw ClipError(path, "expected a wave name, got " + detail::summary(j));
  const std::string w = j.get<std::string>();
  if (w == "sine") return Wave::Sine;
  if (w == "square") return Wave::Square;
  if (w == "saw") return Wave::Saw;
  if (w == "triangle") return Wave::Triangle;
  if (w == "noise") return Wave::Noise;
  throw ClipError(path, "unknown wave \"" + w + "\" (expected sine, square, saw, triangle or noise)");
}

// Times are given in units of `step` seconds: with step 0.25, [2, "A4", 1] starts at 0.5 s and is
// held for 0.25 s. Dividing the limit by step keeps the scaled time within kMaxSeconds.
Note parseNote(const Json& j, const std::string& path, float step) {
  Note n;
  if (j.is_array()) {
    // [at, pitch or chord, dur] or [at, pitch or chord, dur, gain]
    if (j.size() != 3 && j.size() != 4) throw ClipError(path, "a note is [at, note, dur] or [at, note, dur, gain]");
    n.at = number(j[0], path + "/0", 0, kMaxSeconds / step) * step;
    // A null pitch leaves the list empty; parseLayer rejects that afterwards unless the wave is
    // noise.
    if (!j[1].is_null()) n.freqs = pitches(j[1], path + "/1");
    n.dur = number(j[2], path + "/2", 0, kMaxSeconds / step) * step;
    if (j.size() == 4) n.gain = number(j[3], path + "/3", 0, 4);
  } else {
    allowOnlyKeys(j, path, {"at", "note", "dur", "gain"});
    n.at = numberOr(j, "at", path, 0, 0, kMaxSeconds / step) * step;
    if (auto it = j.find("note"); it != j.end() && !it->is_null()) n.freqs = pitches(*it, joinDataPath(path, "note"));
    if (!j.contains("dur")) throw ClipError(joinDataPath(path, "dur"), "missing: how long the note is held");
    n.dur = number(j["dur"], joinDataPath(path, "dur"), 0, kMaxSeconds / step) * step;
    n.gain = numberOr(j, "gain", path, 1, 0, 4);
  }
  return n;
}

Layer parseLayer(const Json& j, const std::string& path) {
  allowOnlyKeys(j, path,
            {"wave", "gain", "duty", "note", "freq", "chord", "to", "bend", "sweep", "sweepTime", "start", "duration",
             "notes", "step", "attack", "decay", "sustain", "release", "vibrato", "filter", "seed"});
  Layer l;
  if (!j.contains("wave")) throw ClipError(joinDataPath(path, "wave"), "missing (sine, square, saw, triangle or noise)");
  l.wave = parseWave(j["wave"], joinDataPath(path, "wave"));
  l.gain = numberOr(j, "gain", path, 1, 0, 4);
  l.duty = numberOr(j, "duty", path, 0.5f, 0.01f, 0.99f);
  l.env.attack = numberOr(j, "attack", path, l.env.attack, 0, kMaxSeconds);
  l.env.decay = numberOr(j, "decay", path, 0, 0, kMaxSeconds);
  l.env.sustain = numberOr(j, "sustain", path, 1, 0, 1);
  l.env.release = numberOr(j, "release", path, l.env.release, 0, kMaxSeconds);
  l.bend = numberOr(j, "bend", path, 0, -96, 96);
  l.sweepTime = numberOr(j, "sweepTime", path, 0, 0, kMaxSeconds);
  l.seed = static_cast<uint32_t>(numberOr(j, "seed", path, 1, 0, 1e9f));
  if (auto it = j.find("sweep"); it != j.end()) {
    if (*it != "exp" && *it != "linear") throw ClipError(joinDataPath(path, "sweep"), "expected \"exp\" or \"linear\"");
    l.linearSweep = *it == "linear";
  }
  // Naming vibrato at all turns it on, with these defaults for what it omits. Without it the depth
  // stays 0 and renderVoice skips the modulation.
  if (auto it = j.find("vibrato"); it != j.end()) {
    const std::string vp = joinDataPath(path, "vibrato");
    allowOnlyKeys(*it, vp, {"rate", "depth"});
    l.vibratoRate = numberOr(*it, "rate", vp, 5, 0, 100);
    l.vibratoDepth = numberOr(*it, "depth", vp, 0.3f, 0, 24);
  }
  if (auto it = j.find("filter"); it != j.end()) {
    const std::string fp = joinDataPath(path, "filter");
    allowOnlyKeys(*it, fp, {"type", "cutoff", "to", "q"});
    const Json type = it->value("type", Json("lowpass"));
    if (type == "lowpass") l.filter = FilterType::Lowpass;
    else if (type == "highpass") l.filter = FilterType::Highpass;
    else if (type == "bandpass") l.filter = FilterType::Bandpass;
    else throw ClipError(joinDataPath(fp, "type"), "expected \"lowpass\", \"highpass\" or \"bandpass\", got " + detail::summary(type));
    if (!it->contains("cutoff")) throw ClipError(joinDataPath(fp, "cutoff"), "missing: the filter's frequency in Hz");
    l.cutoff = number((*it)["cutoff"], joinDataPath(fp, "cutoff"), 10, 20000);
    l.cutoffTo = numberOr(*it, "to", fp, 0, 10, 20000);
    l.q = numberOr(*it, "q", fp, 0.707f, 0.1f, 30);
  }

  // Each contains() adds 0 or 1. A sum of 0 passes here because noise needs no pitch; the check at
  // the end catches the other waves.
  const int pitchKeys = j.contains("note") + j.contains("freq") + j.contains("chord") + j.contains("notes");
  if (pitchKeys > 1) throw ClipError(path, "give only one of note, freq, chord and notes");
  const float step = numberOr(j, "step", path, 1, 0.001f, 10);
  if (auto it = j.find("notes"); it != j.end()) {
    const std::string np = joinDataPath(path, "notes");
    if (!it->is_array() || it->empty()) throw ClipError(np, "expected a non-empty array of notes");
    for (size_t i = 0; i < it->size(); ++i) l.notes.push_back(parseNote((*it)[i], np + "/" + std::to_string(i), step));
    // These keys describe the single note of the other form, and would be silently ignored here.
    // `bend` stays allowed, since it is relative and works for each note.
    if (j.contains("start") || j.contains("duration") || j.contains("to"))
      throw ClipError(path, "a layer with notes times each note itself (no start, duration or to)");
  } else {
    Note n;
    n.at = numberOr(j, "start", path, 0, 0, kMaxSeconds);
    if (!j.contains("duration")) throw ClipError(joinDataPath(path, "duration"), "missing: how long the sound is held, seconds");
    n.dur = number(j["duration"], joinDataPath(path, "duration"), 0, kMaxSeconds);
    if (j.contains("note")) n.freqs = pitches(j["note"], joinDataPath(path, "note"));
    if (j.contains("freq")) n.freqs = pitches(j["freq"], joinDataPath(path, "freq"));
    if (j.contains("chord")) {
      if (!j["chord"].is_array()) throw ClipError(joinDataPath(path, "chord"), "expected an array of notes");
      n.freqs = pitches(j["chord"], joinDataPath(path, "chord"));
    }
    if (j.contains("to")) {
      // A chord has no single start for the sweep, and unpitched noise has none at all.
      // renderVoice relies on this: its exponential sweep divides by the start frequency.
      if (n.freqs.size() != 1) throw ClipError(joinDataPath(path, "to"), "a sweep to a pitch needs exactly one starting pitch");
      l.to = pitch(j["to"], joinDataPath(path, "to"));
    }
    l.notes.push_back(std::move(n));
  }
  // Runs after both forms are parsed, so it covers a missing key as well as a null pitch inside
  // `notes`.
  if (l.wave != Wave::Noise)
    for (size_t i = 0; i < l.notes.size(); ++i)
      if (l.notes[i].freqs.empty())
        throw ClipError(l.notes.size() == 1 ? path : joinDataPath(path, "notes/" + std::to_string(i)),
                        "a pitched wave needs a note, freq or chord");
  return l;
}

// Removes the step a naive square or saw has at each wrap (PolyBLEP), so high
// notes do not alias into a harsh buzz.
double polyBlep(double t, double dt) {
  // `t` is the phase from 0 to 1 and `dt` its step per sample. The correction goes from 0 to 1
  // over the last step before the wrap, and from -1 back to 0 over the first step after it.
  // Subtracted from a saw, it brings both sides of the jump to 0 at the wrap.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// A second-order filter. The coefficients can be set again mid-sound because z1 and z2 carry the
// signal's state across the change.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
  void set(FilterType type, double cutoff, double q) {
    // Keeps the cutoff under half the sample rate. Beyond that sin(w), and with it alpha, turns
    // negative, and the feedback would make the output grow without limit.
    cutoff = std::clamp(cutoff, 10.0, SoundClip::kSampleRate * 0.45);
    const double w = kTwoPi * cutoff / SoundClip::kSampleRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha;
    switch (type) {
      case FilterType::Lowpass: b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2; break;
      case FilterType::Highpass: b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2; break;
      case FilterType::Bandpass: b0 = alpha, b1 = 0, b2 = -alpha; break;
      case FilterType::None: b0 = a0, b1 = b2 = 0; break;
    }
    b0 /= a0, b1 /= a0, b2 /= a0;
    a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
  }
  double run(double x) {
    const double y = b0 * x + z1;
    // z1 must be updated before z2, as it needs the z2 left by the previous sample.
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

// A linear congruential generator on wrapping 32-bit arithmetic, so the same seed gives the same
// noise on each run.
struct Noise {
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
  double next() {
    state = state * 1664525u + 1013904223u;
    // Drops the low 8 bits, the least random ones in such a generator, and maps the other 24 to -1
    // up to just under 1.
    return (state >> 8) * (2.0 / 16777216.0) - 1.0;
  }
};

// Adds one voice (one pitch of one note) into `out`.
void renderVoice(const Layer& l, const Note& n, float freq, uint32_t seed, std::vector<float>& out) {
  // The voice sounds for its hold plus its release. The buffer is only ever lengthened here, and
  // samples are added, so overlapping voices sum whatever their order.
  const float total = n.dur + l.env.release;
  const size_t begin = static_cast<size_t>(std::lround(n.at * SoundClip::kSampleRate));
  const size_t count = static_cast<size_t>(std::lround(total * SoundClip::kSampleRate));
  if (out.size() < begin + count) out.resize(begin + count, 0.f);
  // The 1 ms floor keeps a note of zero length from dividing by zero below.
  const double sweep = l.sweepTime > 0 ? l.sweepTime : std::max(n.dur, 1e-3f);
  // `to` wins over `bend`. A bend of 12 doubles the frequency; a frequency of 0 stays 0, so
  // unpitched noise skips the sweep.
  const double endFreq = l.to > 0 ? l.to : freq * std::pow(2.0, l.bend / 12.0);
  Biquad filter;
  Noise noise(seed);
  double phase = 0, held = 0;
  const double gain = static_cast<double>(l.gain) * n.gain;
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / SoundClip::kSampleRate;
    const double x = std::min(t / sweep, 1.0);
    double f = freq;
    // From 220 to 880 Hz, the halfway point is 550 Hz when linear and 440 Hz when exponential,
    // which the ear hears as an even glide.
    if (endFreq != freq) f = l.linearSweep ? freq + (endFreq - freq) * x : freq * std::pow(endFreq / freq, x);
    if (l.vibratoDepth > 0) f *= std::pow(2.0, l.vibratoDepth * std::sin(kTwoPi * l.vibratoRate * t) / 12.0);
    const double dt = f / SoundClip::kSampleRate;
    double s = 0;
    switch (l.wave) {
      case Wave::Sine: s = std::sin(kTwoPi * phase); break;
      case Wave::Triangle: s = 4.0 * std::abs(phase - 0.5) - 1.0; break;
      case Wave::Saw: s = 2.0 * phase - 1.0 - polyBlep(phase, dt); break;
      case Wave::Square: {
        s = phase < l.duty ? 1.0 : -1.0;
        s += polyBlep(phase, dt);
        // Smooths the falling edge. Shifting the phase by 1 - duty puts that edge at the wrap
        // polyBlep expects: with duty 0.25, phase 0.25 becomes 0.
        s -= polyBlep(std::fmod(phase + 1.0 - l.duty, 1.0), dt);
        break;
      }
      // The i == 0 test draws a value for the start, which would else be silent until the first
      // period ends. At 100 Hz, a new value comes about every kSampleRate / 100 samples.
      case Wave::Noise:
        // Unpitched noise is white; pitched noise holds each value for one period (a crunchier grain).
        if (freq <= 0 || phase + dt >= 1.0 || i == 0) held = noise.next();
        s = held;
        break;
    }
    // The phase is accumulated rather than computed from t * f, so a changing frequency does not
    // make the wave jump. Taking off the floor keeps it below 1 even when a step spans more than
    // one period.
    phase += dt;
    phase -= std::floor(phase);
    if (l.filter != FilterType::None) {
      // The coefficients cost trigonometry, so they are refreshed every 16 samples. Sample 0 is
      // included, so they are set before the first run.
      if (i % 16 == 0) {
        double cut = l.cutoff;
        // The cutoff moves by equal ratios over the hold, then stays at its end value through the
        // release.
        if (l.cutoffTo > 0) cut = l.cutoff * std::pow(static_cast<double>(l.cutoffTo) / l.cutoff, std::min(t / std::max(n.dur, 1e-3f), 1.0));
        filter.set(l.filter, cut, l.q);
      }
      s = filter.run(s);
    }
    // The envelope comes after the filter, so the filter's ringing fades with the note too.
    out[begin + i] += static_cast<float>(s * gain * l.env.at(static_cast<float>(t), n.dur));
  }
}

}  // namespace

// What a checked definition makes, kept until its samples are made.
struct SoundClip::Recipe {
  // `length` is the length asked for, 0 if none; `natural` is when the last release and the echoes
  // end.
  std::vector<Layer> layers;
  float gain = 1, length = 0, natural = 0;
  bool loop = false;
  float echoDelay = 0, echoFeedback = 0, echoMix = 0;
};

std::vector<int16_t> SoundClip::synthesise(const Recipe& r, size_t total) {
  constexpr int kSampleRate = SoundClip::kSampleRate;
  std::vector<float> mix;
  // Counts across the whole clip, so voices of one layer get different noise. Adding or reordering
  // notes therefore changes the noise of the voices after them.
  uint32_t voice = 0;
  for (auto& l : r.layers)
    for (auto& n : l.notes) {
      if (n.freqs.empty()) renderVoice(l, n, 0.f, l.seed + voice++, mix);
      for (float f : n.freqs) renderVoice(l, n, f, l.seed + voice++, mix);
    }
  if (r.echoDelay > 0) {
    const size_t d = static_cast<size_t>(r.echoDelay * kSampleRate);
    // Makes room for the echoes, which ring on after the last voice has ended.
    mix.resize(static_cast<size_t>(std::max(r.natural, r.length) * kSampleRate) + 1, 0.f);
    std::vector<float> wet(mix.size(), 0.f);
    // Each echo feeds the next through `wet`, while `mix` stays dry until the loop is done. With
    // feedback and mix at 0.35, a click of 1 returns as 0.35, 0.1225 and about 0.043.
    for (size_t i = d; i < mix.size(); ++i) wet[i] = mix[i - d] + r.echoFeedback * wet[i - d];
    for (size_t i = 0; i < mix.size(); ++i) mix[i] += r.echoMix * wet[i];
  }

  // In a loop of 1 s, what sounds at 1.2 s is added at 0.2 s. This must come before the resize,
  // which drops the tail.
  if (r.loop) {
    // What rings past the end of a loop is heard over its start.
    for (size_t i = total; i < mix.size(); ++i) mix[i % total] += mix[i];
  }
  // Has to be worked out before the resize makes the sizes equal.
  const bool cut = !r.loop && mix.size() > total;
  mix.resize(total, 0.f);
  if (cut) {
    const size_t fade = std::min<size_t>(total, kSampleRate / 200);  // 5 ms, so the cut does not click
    // Runs backwards from the end: the last sample is multiplied by 0 and earlier ones by steadily
    // more.
    for (size_t i = 0; i < fade; ++i) mix[total - 1 - i] *= static_cast<float>(i) / fade;
  }

  // Pulse waves of uneven duty carry a constant offset; a DC blocker (20 Hz
  // high-pass) takes it out so starts and ends do not thump.
  float prevIn = 0, prevOut = 0;
  for (float& s : mix) {
    const float out = s - prevIn + 0.997f * prevOut;
    prevIn = s, prevOut = out, s = out;
  }
  // Measured after the DC blocker and the gain, since both change the peak. A peak of 1.96 gives a
  // scale of 0.5; one of 0.98 or less is left alone.
  float peak = 0;
  for (float& s : mix) {
    s *= r.gain;
    peak = std::max(peak, std::abs(s));
  }
  // Too loud a mix is scaled down rather than clipped.
  const float scale = peak > 0.98f ? 0.98f / peak : 1.f;
  std::vector<int16_t> samples(total);
  for (size_t i = 0; i < total; ++i)
    samples[i] = static_cast<int16_t>(std::lround(std::clamp(mix[i] * scale, -1.f, 1.f) * 32767.f));
  return samples;
}

// On bad data it returns null and fills `error`; on success it leaves `error` as it was.
// Definition errors surface here, before the recipe can reach another thread.
std::shared_ptr<SoundClip> SoundClip::fromJson(const std::string& name, const Json& j, std::string& error) {
  try {
    allowOnlyKeys(j, "", {"layers", "gain", "length", "loop", "echo"});
    if (!j.contains("layers") || !j["layers"].is_array() || j["layers"].empty())
      throw ClipError("layers", "missing: a clip needs a non-empty array of layers");
    auto recipe = std::make_unique<Recipe>();
    Recipe& r = *recipe;
    for (size_t i = 0; i < j["layers"].size(); ++i)
      r.layers.push_back(parseLayer(j["layers"][i], "layers/" + std::to_string(i)));
    r.gain = numberOr(j, "gain", "", 1, 0, 8);
    r.length = numberOr(j, "length", "", 0, 0.001f, kMaxSeconds);
    r.loop = j.value("loop", false);
    if (j.contains("loop") && !j["loop"].is_boolean()) throw ClipError("loop", "expected true or false");
    if (r.loop && r.length <= 0) throw ClipError("loop", "a looping clip needs its length, so its end meets its start");

    float natural = 0;
    // A note at 0.5 s, held for 0.25 s with a release of 0.05 s, ends at 0.8 s; the latest such
    // end counts.
    for (auto& l : r.layers)
      for (auto& n : l.notes) natural = std::max(natural, n.at + n.dur + l.env.release);
    if (auto it = j.find("echo"); it != j.end()) {
      allowOnlyKeys(*it, "echo", {"delay", "feedback", "mix"});
      r.echoDelay = numberOr(*it, "delay", "echo", 0.15f, 0.01f, 2);
      r.echoFeedback = numberOr(*it, "feedback", "echo", 0.35f, 0, 0.9f);
      r.echoMix = numberOr(*it, "mix", "echo", 0.35f, 0, 1);
      // Echoes ring until they fall to about -40 dB.
      const float repeats = r.echoFeedback > 0 ? std::min(10.f, std::log(0.01f) / std::log(r.echoFeedback)) : 1.f;
      // Feedback 0.35 gives about 4.4 repeats, so a delay of 0.15 s adds about 0.66 s. High
      // feedback is capped at 10 repeats, and the floor of 1 leaves room for a single echo.
      natural += r.echoDelay * std::max(1.f, repeats);
    }
    // A given length is already limited when read, and it cuts the result, so the natural length
    // matters only without one.
    if (natural > kMaxSeconds && r.length <= 0)
      throw ClipError("", "the clip would last " + std::to_string(natural) + " s; the limit is 30 s");
    r.natural = natural;

    auto clip = std::make_shared<SoundClip>();
    clip->name_ = name;
    clip->sampleCount_ = static_cast<size_t>(std::lround((r.length > 0 ? r.length : natural) * kSampleRate));
    clip->recipe_ = std::move(recipe);
    {
      // The clip must be complete by now, because the watcher may pass it to a thread that starts
      // making samples before this function returns.
      std::lock_guard<std::mutex> lock(watcherMutex);
      if (watcher()) watcher()(clip);
    }
    return clip;
  } catch (const ClipError& e) {
    error = (e.path.empty() ? "" : e.path + ": ") + e.what();
  } catch (const Json::exception& e) {
    error = e.what();
  }
  return nullptr;
}

// Defaulted here, where Recipe is a complete type, because destroying the recipe needs its full
// definition.
SoundClip::SoundClip() = default;
SoundClip::~SoundClip() = default;

// Runs under call_once. If synthesis throws, the recipe is still in place and the flag stays
// unset, so a later call tries again. Afterwards the recipe is dropped, as the samples replace it.
void SoundClip::make() const {
  if (recipe_) {
    const Recipe& r = *recipe_;
    samples_ = synthesise(r, sampleCount_);
    syntheses.fetch_add(1, std::memory_order_relaxed);
    recipe_.reset();
  }
  // Must come last: the release store pairs with the acquire loads, so a thread that sees true
  // also sees the finished samples.
  ready_.store(true, std::memory_order_release);
}

const std::vector<int16_t>& SoundClip::samples() const {
  // Once ready, this costs one atomic load. Before that, one thread does the work and others
  // asking for the same clip wait in call_once.
  if (!ready_.load(std::memory_order_acquire)) std::call_once(made_, &SoundClip::make, this);
  return samples_;
}

void SoundClip::prepare() const {
  if (!ready_.load(std::memory_order_acquire)) std::call_once(made_, &SoundClip::make, this);
}

// Waits for a watcher call in progress. When it returns, the old watcher is no longer running, so
// its owner can go on to tear down what it uses.
void SoundClip::setLoadWatcher(LoadWatcher w) {
  std::lock_guard<std::mutex> lock(watcherMutex);
  watcher() = std::move(w);
}

uint64_t SoundClip::synthesisCount() { return syntheses.load(); }

// There is no recipe, so the clip is ready at once and the load watcher is not told.
std::shared_ptr<SoundClip> SoundClip::fromSamples(std::string name, std::vector<int16_t> samples) {
  auto clip = std::make_shared<SoundClip>();
  clip->name_ = std::move(name);
  clip->sampleCount_ = samples.size();
  clip->samples_ = std::move(samples);
  clip->ready_.store(true, std::memory_order_release);
  return clip;
}

float SoundClip::peak() const {
  int m = 0;
  // Widened to int first, because the absolute value of -32768 does not fit in 16 bits.
  for (int16_t s : samples()) m = std::max(m, std::abs(static_cast<int>(s)));
  return m / 32767.f;
}

float SoundClip::rms() const {
  const auto& all = samples();
  // Avoids dividing zero by zero for a clip without samples.
  if (all.empty()) return 0;
  double sum = 0;
  for (int16_t s : all) sum += static_cast<double>(s) * s;
  return static_cast<float>(std::sqrt(sum / all.size()) / 32767.0);
}

std::vector<uint8_t> SoundClip::wavBytes() const {
  std::vector<uint8_t> out;
  // Writes the low byte first by shifting, so the file is little-endian whatever the host's byte
  // order.
  const auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v)), out.push_back(static_cast<uint8_t>(v >> 8));
  };
  const auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  const auto& all = samples();
  const uint32_t data = static_cast<uint32_t>(all.size() * 2);
  // The RIFF size leaves out its own first 8 bytes: 100 samples make 200 data bytes, a size field
  // of 236 and a file of 244.
  tag("RIFF"), u32(36 + data), tag("WAVE");
  // The fields are block size, PCM format, one channel, sample rate, bytes per second, bytes per
  // frame and bits per sample. The two rates and the frame size must change together if the format
  // does.
  tag("fmt "), u32(16), u16(1), u16(1), u32(kSampleRate), u32(kSampleRate * 2), u16(2), u16(16);
  tag("data"), u32(data);
  for (int16_t s : all) u16(static_cast<uint16_t>(s));
  return out;
}

bool SoundClip::writeWav(const std::string& path) const {
  const auto bytes = wavBytes();
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that could not be opened makes the write fail as well, so this one test covers both.
  return static_cast<bool>(f);
}

}  // namespace engine
