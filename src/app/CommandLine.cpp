/*
 * Turns the program's arguments into an Options record, or into the first error met on the way. A
 * table maps each flag name to its value rules and a handler, and one loop walks the arguments,
 * settles which value belongs to the flag, then lets the handler check and store it. The handlers
 * lean on small parsers that accept a text only when all of it is a number. Flags already accepted
 * are remembered in a set, which serves both the repeat check and the --headless/--offscreen
 * conflict.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "engine/core/NumberText.h"

namespace app {

namespace {

// Succeeds only when the digits fill the whole text and fit T: "12" parses, while "", "12x" and,
// for a uint32_t, "4294967296" fail. The caller checks any narrower range.
template <class T>
bool parseWhole(const std::string& s, T& out) {
  // from_chars reads a minus sign for signed types, so without this test the int parses of
  // --screen would take negative numbers this far.
  if (s.empty() || s[0] == '-' || s[0] == '+') return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// Refuses infinities and NaN as well as malformed text. NaN matters most: the handlers test ranges
// with < and >, which are false for NaN, so it would pass as in range.
bool parseReal(const std::string& s, float& out) {
  if (s.empty()) return false;
  return engine::parseFloat(s, out) && std::isfinite(out);
}

// "FRAME:FILE" where FRAME is all digits; otherwise the whole text is the file.
bool splitFrame(const std::string& s, FrameFile& out, bool frameRequired) {
  // Only the first colon can end a frame number, so "12:a:b" gives frame 12 and path "a:b". A
  // colon at position 0 has no number before it and counts as part of the file name.
  const size_t colon = s.find(':');
  if (colon != std::string::npos && colon > 0) {
    uint64_t frame = 0;
    if (parseWhole(s.substr(0, colon), frame)) {
      out.frame = frame;
      out.path = s.substr(colon + 1);
      // A frame with nothing after the colon, as in "12:", is refused rather than taken as a file
      // called "12:".
      return !out.path.empty();
    }
  }
  // Reached when no valid frame number leads the text. "shots:a.json" is then a plain file name
  // for --dump-state, but an error for --capture, which needs a frame. A number too big for 64
  // bits also ends up here.
  if (frameRequired) return false;
  out.frame.reset();
  out.path = s;
  return !s.empty();
}

constexpr int kMaxScreenSide = 16384;
// Used when --autoplay comes without "=". The usage text repeats this number by hand, so the two
// must change together.
constexpr float kDefaultAutoplaySkill = 0.8f;

}  // namespace

// Written by hand, not built from the flag table in parseCommandLine, so a new or changed flag has
// to be edited in both places.
std::string usageText() {
  return "usage: quiver [options]\n"
         "\n"
         "Runs Quiver. With no options it opens a window and plays the start scene.\n"
         "\n"
         "  --headless             no window and no sound; nothing drawn (tests, simulation)\n"
         "  --offscreen            real drawing without a display (software renderer, no sound)\n"
         "  --frames N             stop after frames 0 to N-1\n"
         "  --fixed-dt S           every frame advances S seconds (0 < S <= 1)\n"
         "  --seed N               seed of the random numbers (0 to 4294967295)\n"
         "  --screen WxH           screen size in pixels (default 1920x1080 without a window)\n"
         "  --data-dir DIR         folder of the saved state\n"
         "  --assets DIR           folder of the game's data (scenes, templates, sprites, sounds)\n"
         "  --scene NAME           start in this scene instead of the setting startScene\n"
         "  --input FILE           replay pointer input and console calls from FILE\n"
         "  --record FILE          write every pointer event taken to FILE (replayable)\n"
         "  --dump-state [F:]FILE  write the state as JSON after frame F, or after the last\n"
         "                         frame (repeatable)\n"
         "  --capture F:PATH       write a PNG screenshot of frame F (repeatable)\n"
         "  --set KEY=VALUE        override a setting; VALUE is JSON or plain text (repeatable)\n"
         "  --abort-at F           end at once after frame F's saved-state flush, as a crash\n"
         "                         would (no orderly save, nothing else written)\n"
         "  --autoplay[=SKILL]     the game plays itself through the pointer, with a skill\n"
         "                         from 0 to 1 (default 0.8)\n"
         "  --draw-every-frame     offscreen: draw every frame, not only the captured ones\n"
         "  --verbose              print information lines of the log too (warnings and errors\n"
         "                         are always printed)\n"
         "  --help                 show this text\n"
         "  --version              show the version\n"
         "\n"
         "Exit status: 0 done, 1 the game's data failed (a scene did not load), 2 bad\n"
         "command line or no window, 3 ended by --abort-at.\n";
}

// Stops at the first error and returns at once; options stored before it stay in the result, so a
// caller has to look at error before using them.
ParseResult parseCommandLine(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  std::set<std::string> seen;
  std::string error;

  using Handler = std::function<bool(const std::string& value)>;
  // One row of the flag table. apply checks and stores the value and returns false to refuse it;
  // the loop then builds the message from expected.
  struct Flag {
    bool takesValue;
    bool repeatable;
    Handler apply;
    const char* expected;  // what a good value looks like, for the error
    bool valueOptional = false;  // a value only after "=" ("--autoplay", "--autoplay=0.5")
  };
  // The handlers capture o and seen by reference, so the table is only good inside this call.
  const std::map<std::string, Flag> flags = {
      {"--headless", {false, false, [&](const std::string&) {
                         // The other flag is in seen only if it came earlier. Both handlers make
                         // this test, so the pair is refused in either order.
                         if (seen.count("--offscreen")) return false;
                         o.backend = BackendKind::Headless;
                         return true;
                       }, "not together with --offscreen"}},
      {"--offscreen", {false, false, [&](const std::string&) {
                          if (seen.count("--headless")) return false;
                          o.backend = BackendKind::Offscreen;
                          return true;
                        }, "not together with --headless"}},
      {"--frames", {true, false, [&](const std::string& v) {
                       uint64_t n = 0;
                       // Zero is refused because frames counts how many to run, unlike --abort-at,
                       // which names a frame and accepts 0.
                       if (!parseWhole(v, n) || n == 0) return false;
                       o.frames = n;
                       return true;
                     }, "a whole number of frames, at least 1"}},
      {"--fixed-dt", {true, false, [&](const std::string& v) {
                         float s = 0;
                         if (!parseReal(v, s) || s <= 0 || s > 1) return false;
                         o.fixedDt = s;
                         return true;
                       }, "seconds, more than 0 and at most 1"}},
      {"--seed", {true, false, [&](const std::string& v) {
                     uint32_t s = 0;
                     if (!parseWhole(v, s)) return false;
                     o.seed = s;
                     return true;
                   }, "a whole number from 0 to 4294967295"}},
      {"--screen", {true, false, [&](const std::string& v) {
                       const size_t x = v.find('x');
                       if (x == std::string::npos) return false;
                       int w = 0, h = 0;
                       // Splitting at the first "x" leaves "1080x2" as the height of
                       // "1920x1080x2", which then fails to parse.
                       if (!parseWhole(v.substr(0, x), w) || !parseWhole(v.substr(x + 1), h)) return false;
                       if (w < 1 || h < 1 || w > kMaxScreenSide || h > kMaxScreenSide) return false;
                       o.screenWidth = w;
                       o.screenHeight = h;
                       return true;
                     }, "WIDTHxHEIGHT in pixels, as in 1920x1080"}},
      {"--data-dir", {true, false, [&](const std::string& v) { return !(o.dataDir = v).empty(); }, "a folder"}},
      {"--assets", {true, false, [&](const std::string& v) { return !(o.assetsDir = v).empty(); }, "a folder"}},
      {"--scene", {true, false, [&](const std::string& v) { return !(o.scene = v).empty(); }, "a scene name"}},
      {"--input", {true, false, [&](const std::string& v) { return !(o.inputFile = v).empty(); }, "a file"}},
      {"--record", {true, false, [&](const std::string& v) { return !(o.recordFile = v).empty(); }, "a file"}},
      {"--dump-state", {true, true, [&](const std::string& v) {
                           FrameFile f;
                           if (!splitFrame(v, f, false)) return false;
                           o.dumps.push_back(f);
                           return true;
                         }, "[FRAME:]FILE"}},
      {"--capture", {true, true, [&](const std::string& v) {
                        FrameFile f;
                        if (!splitFrame(v, f, true)) return false;
                        o.captures.push_back(f);
                        return true;
                      }, "FRAME:PATH"}},
      {"--set", {true, true, [&](const std::string& v) {
                    const size_t eq = v.find('=');
                    // The key may not be empty, but the value may: "k=" is accepted and "=v" is
                    // not. The text is stored unsplit.
                    if (eq == std::string::npos || eq == 0) return false;
                    o.sets.push_back(v);
                    return true;
                  }, "KEY=VALUE"}},
      {"--abort-at", {true, false, [&](const std::string& v) {
                         uint64_t n = 0;
                         if (!parseWhole(v, n)) return false;
                         o.abortAt = n;
                         return true;
                       }, "a frame number"}},
      {"--autoplay", {true, false, [&](const std::string& v) {
                         float skill = kDefaultAutoplaySkill;
                         // An empty value reaches this handler only for a bare --autoplay, and
                         // then the default skill stands.
                         if (!v.empty() && (!parseReal(v, skill) || skill < 0 || skill > 1)) return false;
                         o.autoplay = skill;
                         return true;
                       }, "a skill from 0 to 1, as in --autoplay=0.5", true}},
      {"--verbose", {false, false, [&](const std::string&) { return o.verbose = true; }, ""}},
      {"--draw-every-frame", {false, false, [&](const std::string&) { return o.drawEveryFrame = true; }, ""}},
      {"--help", {false, false, [&](const std::string&) { return o.help = true; }, ""}},
      {"--version", {false, false, [&](const std::string&) { return o.version = true; }, ""}},
  };

  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    if (name == "-h") name = "--help";
    // Only the first "=" splits, so "--set=a=b" becomes the flag --set with the value "a=b".
    // Arguments without a leading "--" are left whole.
    if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    auto it = flags.find(name);
    if (it == flags.end()) {
      result.error = name.rfind("-", 0) == 0 ? "unknown option " + name : "unexpected argument \"" + name + "\"";
      return result;
    }
    const Flag& flag = it->second;
    if (!flag.repeatable && seen.count(name)) {
      result.error = name + " is given more than once";
      return result;
    }
    // An optional value never comes from the next argument: in "--autoplay 0.5" the skill stays at
    // its default and "0.5" is then refused as a stray argument. "--autoplay=" with nothing after
    // it is an error too.
    if (flag.valueOptional && !value) {
      value = "";
    } else if (flag.valueOptional && value->empty()) {
      result.error = "bad value \"\" for " + name + ": expected " + flag.expected;
      return result;
    } else if (flag.takesValue && !value) {
      if (i + 1 >= args.size()) {
        result.error = name + " needs a value: " + flag.expected;
        return result;
      }
      // Advancing i consumes the next argument whatever it looks like, even one that starts with
      // "--".
      value = args[++i];
    } else if (!flag.takesValue && value) {
      result.error = name + " takes no value";
      return result;
    }
    if (!flag.apply(value.value_or(""))) {
      // Dereferencing value is sound here, since the checks above leave every flag that takes a
      // value with one.
      result.error = flag.takesValue ? "bad value \"" + *value + "\" for " + name + ": expected " + flag.expected
                                     : name + ": " + flag.expected;
      return result;
    }
    // Recorded only after apply succeeds, so a handler sees the flags before its own and not
    // itself.
    seen.insert(name);
  }
  return result;
}

}  // namespace app
