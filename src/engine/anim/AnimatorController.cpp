/*
 * Turns a JSON definition into a checked AnimatorController and works out a track's value at a
 * given time. Loading runs in one direction: parameters, clips, states, then the default state and
 * transitions, because later sections look up names that earlier ones defined. The parsing helpers
 * throw an AnimError holding the path of the bad value, and fromJson turns it into an error text
 * and a null result, so a caller gets a whole controller or none. The checks made here, such as
 * keys being present and in time order, are what AnimTrack::sample builds on.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/data/DataCheck.h"

namespace engine {

namespace {

using AnimError = DataError;


// NaN has to be stopped here: comparisons with it are false, so it would slip through the callers'
// "cannot be negative" and time order checks.
float number(const Json& j, const std::string& path) {
  if (!j.is_number() || !std::isfinite(j.get<double>())) throw AnimError(path, "expected a number, got " + detail::summary(j));
  return j.get<float>();
}

// Maps 0..255 to 0..1, so "80" is 128 / 255, about 0.502. The caller must have checked the digits
// first: std::stoi throws an exception without a data path when there is nothing to convert.
float hexByte(const std::string& s, size_t at) { return std::stoi(s.substr(at, 2), nullptr, 16) / 255.f; }

// Accepts a hex string or an array of three or four numbers; alpha is 1 when left out. Array
// numbers are taken as they are, not limited to 0..1.
Vec4 colorValue(const Json& j, const std::string& path) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    // Seven characters are '#' and three byte pairs, nine add an alpha pair. The digit search
    // starts at 1 to skip the '#'.
    const bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                    s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!ok) throw AnimError(path, quote(s) + " is not a colour like \"#ff8800\" or \"#ff880080\"");
    return {hexByte(s, 1), hexByte(s, 3), hexByte(s, 5), s.size() == 9 ? hexByte(s, 7) : 1.f};
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4))
    throw AnimError(path, "expected a colour [r, g, b], [r, g, b, a] or \"#rrggbb\", got " + detail::summary(j));
  // Starting from ones is what leaves alpha opaque when the array has three numbers.
  Vec4 c(1);
  for (size_t i = 0; i < j.size(); ++i) c[static_cast<int>(i)] = number(j[i], path + "/" + std::to_string(i));
  return c;
}

// The returned track has at least one key, with times that start at 0 or later and never go down.
// parseClip relies on this when it reads the last key.
AnimTrack parseTrack(const Json& j, const std::string& path) {
  allowOnlyKeys(j, path, {"path", "property", "component", "interp", "keys"});
  AnimTrack t;
  if (auto it = j.find("path"); it != j.end()) {
    if (!it->is_string()) throw AnimError(joinDataPath(path, "path"), "expected a path like \"Panel/Hand\" (\"\": itself)");
    t.path = it->get<std::string>();
  }
  if (!j.contains("property") || !j["property"].is_string())
    throw AnimError(joinDataPath(path, "property"), "missing: position, euler, scale (or .x .y .z of them), active, color or alpha");
  const std::string prop = j["property"].get<std::string>();
  // "position.x" splits into base "position" and axis "x". Without a dot, find gives npos and
  // substr takes the whole text.
  const std::string base = prop.substr(0, prop.find('.'));
  const std::string axis = prop.find('.') == std::string::npos ? "" : prop.substr(prop.find('.') + 1);
  static const std::map<std::string, AnimProperty> kProps = {
      {"position", AnimProperty::Position}, {"euler", AnimProperty::Euler}, {"scale", AnimProperty::Scale},
      {"active", AnimProperty::Active},     {"color", AnimProperty::Color}, {"alpha", AnimProperty::Alpha}};
  auto pit = kProps.find(base);
  const bool vector = pit != kProps.end() && (pit->second == AnimProperty::Position ||
                                              pit->second == AnimProperty::Euler || pit->second == AnimProperty::Scale);
  // An axis is valid just on the three vector properties, so "color.x" fails here and so does
  // "position.w".
  if (pit == kProps.end() || (!axis.empty() && (!vector || (axis != "x" && axis != "y" && axis != "z"))))
    throw AnimError(joinDataPath(path, "property"), "unknown property \"" + prop +
                                                "\" (expected position, euler, scale (or .x .y .z of them), active, "
                                                "color or alpha)");
  t.property = pit->second;
  // Replaces the default mask of all three axes with one bit: for "y", 'y' - 'x' is 1 and the mask
  // becomes 2.
  if (!axis.empty()) t.axes = 1u << (axis[0] - 'x');
  // Needs t.property to be set already, since the property decides whether a component type is
  // allowed.
  if (auto it = j.find("component"); it != j.end()) {
    if (!it->is_string() || (t.property != AnimProperty::Color && t.property != AnimProperty::Alpha))
      throw AnimError(joinDataPath(path, "component"), "only a color or alpha track names a component type");
    t.component = it->get<std::string>();
  }
  if (auto it = j.find("interp"); it != j.end()) {
    // A value that is not a string equals none of these names and ends in the same error as an
    // unknown name.
    if (*it == "linear") t.interp = AnimTrack::Interp::Linear;
    else if (*it == "step") t.interp = AnimTrack::Interp::Step;
    else if (*it == "smooth") t.interp = AnimTrack::Interp::Smooth;
    else throw AnimError(joinDataPath(path, "interp"), "expected \"linear\", \"step\" or \"smooth\", got " + detail::summary(*it));
  }
  // On and off have nothing in between: blending 0 and 1 would give fractions. This overrides any
  // interp the data names.
  if (t.property == AnimProperty::Active) t.interp = AnimTrack::Interp::Step;

  const std::string kp = joinDataPath(path, "keys");
  if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty())
    throw AnimError(kp, "missing: a non-empty array of [time, value] keys");
  const Json& keys = j["keys"];
  // With no axis in the property name, the size of the keys decides which axes the track has.
  bool axesFromKeys = vector && axis.empty();
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::string p = kp + "/" + std::to_string(i);
    const Json& k = keys[i];
    if (!k.is_array() || k.size() != 2) throw AnimError(p, "a key is [time, value]");
    const float time = number(k[0], p + "/0");
    if (time < 0) throw AnimError(p + "/0", "a key's time cannot be negative");
    // Equal times pass, which allows a jump. With inner keys a and b both at time 1, a linear
    // track heads for a just before 1 and has b's value at 1.
    if (!t.keys.empty() && time < t.keys.back().first)
      throw AnimError(p + "/0", "keys must be in time order");
    const Json& v = k[1];
    const std::string vp = p + "/1";
    Vec4 value(0);
    switch (t.property) {
      case AnimProperty::Active:
        if (!v.is_boolean()) throw AnimError(vp, "expected true or false, got " + detail::summary(v));
        // Active and alpha tracks keep their single value in x.
        value.x = v.get<bool>() ? 1.f : 0.f;
        break;
      case AnimProperty::Color: value = colorValue(v, vp); break;
      case AnimProperty::Alpha: value.x = number(v, vp); break;
      default:
        if (!axis.empty()) {
          // The number goes into the slot of its own axis, index 2 for "scale.z". The other slots
          // stay 0 and are not in the track's axes mask.
          value[axis[0] - 'x'] = number(v, vp);
        } else {
          if (!v.is_array() || (v.size() != 2 && v.size() != 3))
            throw AnimError(vp, "expected [x, y] or [x, y, z], got " + detail::summary(v));
          for (size_t c = 0; c < v.size(); ++c) value[static_cast<int>(c)] = number(v[c], vp + "/" + std::to_string(c));
          // [x, y] keys leave z alone; every key must agree.
          const unsigned axes = v.size() == 2 ? 3u : 7u;
          // The first key is exempt because t.axes still holds its default of 7; a first key [x,
          // y] gives 3 and would be refused.
          if (axesFromKeys && i > 0 && axes != t.axes) throw AnimError(vp, "every key of a track has the same size");
          t.axes = axes;
        }
    }
    t.keys.emplace_back(time, value);
  }
  (void)axesFromKeys;
  return t;
}

// The length is the latest key time over all tracks unless the data gives one; an empty tracks
// array therefore gives 0.
std::shared_ptr<AnimClip> parseClip(const std::string& name, const Json& j, const std::string& path) {
  allowOnlyKeys(j, path, {"length", "loop", "tracks"});
  auto clip = std::make_shared<AnimClip>();
  clip->name = name;
  if (auto it = j.find("loop"); it != j.end()) {
    if (!it->is_boolean()) throw AnimError(joinDataPath(path, "loop"), "expected true or false");
    clip->loop = it->get<bool>();
  }
  const std::string tp = joinDataPath(path, "tracks");
  if (!j.contains("tracks") || !j["tracks"].is_array()) throw AnimError(tp, "missing: an array of tracks");
  float last = 0;
  for (size_t i = 0; i < j["tracks"].size(); ++i) {
    clip->tracks.push_back(parseTrack(j["tracks"][i], tp + "/" + std::to_string(i)));
    // Keys ascend in time, so a track's last key is its latest, and parseTrack has refused tracks
    // without keys.
    last = std::max(last, clip->tracks.back().keys.back().first);
  }
  clip->length = last;
  // A given length wins even when it is shorter than the last key time. When it is longer, sample
  // holds the final value after the last key.
  if (auto it = j.find("length"); it != j.end()) {
    clip->length = number(*it, joinDataPath(path, "length"));
    if (clip->length < 0) throw AnimError(joinDataPath(path, "length"), "cannot be negative");
  }
  // Tested after both ways of setting the length, so a looping clip whose keys all sit at time 0
  // is refused too, unless it states a length.
  if (clip->loop && clip->length <= 0) throw AnimError(joinDataPath(path, "length"), "a looping clip needs a length above 0");
  return clip;
}

}  // namespace

// Times outside the keys give the first or last value, without extrapolation, and a track with no
// keys gives zeros.
Vec4 AnimTrack::sample(float time) const {
  if (keys.empty()) return Vec4(0);
  if (time <= keys.front().first) return keys.front().second;
  if (time >= keys.back().first) return keys.back().second;
  // Finds the first key strictly later than `time`. The two tests above ensure that it exists and
  // has a key before it: with keys at 0, 1 and 3, time 1 gives next = 3 and prev = 1.
  auto next = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const std::pair<float, Vec4>& k) { return t < k.first; });
  auto prev = next - 1;
  if (interp == Interp::Step) return prev->second;
  const float span = next->first - prev->first;
  // The fraction of the way from prev to next: time 1.5 between keys at 1 and 3 gives 0.25.
  float x = span > 0 ? (time - prev->first) / span : 1.f;
  // Eases in and out while 0 and 1 stay fixed; 0.25 becomes 0.0625 * 2.5 = 0.15625.
  if (interp == Interp::Smooth) x = x * x * (3 - 2 * x);
  return prev->second + (next->second - prev->second) * x;
}

// A linear search by exact name. fromJson also calls it while states_ is still being filled, and
// then it sees just the states added so far.
int AnimatorController::stateIndex(const std::string& name) const {
  for (size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) return static_cast<int>(i);
  return -1;
}

// On failure returns null and sets `error`; on success `error` is left untouched.
std::shared_ptr<AnimatorController> AnimatorController::fromJson(const std::string& name, const Json& j,
                                                                 std::string& error) {
  try {
    allowOnlyKeys(j, "", {"parameters", "clips", "states", "default", "transitions"});
    auto c = std::make_shared<AnimatorController>();
    c->name_ = name;
    if (auto it = j.find("parameters"); it != j.end()) {
      if (!it->is_object()) throw AnimError("parameters", "expected an object of bool parameters {\"show\": false}");
      for (auto& [k, v] : it->items()) {
        if (!v.is_boolean()) throw AnimError("parameters/" + k, "a parameter's default is true or false");
        c->parameters_.emplace_back(k, v.get<bool>());
      }
    }
    // Lives just for this call. States naming the same clip share one object, and a clip that no
    // state names is still parsed and checked, then dropped.
    std::map<std::string, std::shared_ptr<const AnimClip>> clips;
    if (auto it = j.find("clips"); it != j.end()) {
      if (!it->is_object()) throw AnimError("clips", "expected an object of named clips");
      for (auto& [k, v] : it->items()) clips[k] = parseClip(k, v, "clips/" + k);
    }
    if (!j.contains("states") || !j["states"].is_array() || j["states"].empty())
      throw AnimError("states", "missing: a non-empty array of states");
    for (size_t i = 0; i < j["states"].size(); ++i) {
      const Json& s = j["states"][i];
      const std::string sp = "states/" + std::to_string(i);
      allowOnlyKeys(s, sp, {"name", "clip", "speed"});
      AnimState state;
      if (!s.contains("name") || !s["name"].is_string() || s["name"].get<std::string>().empty())
        throw AnimError(joinDataPath(sp, "name"), "missing: every state has a name");
      state.name = s["name"].get<std::string>();
      // The state is not in states_ yet, so a match is an earlier one and the error points at the
      // second use of the name.
      if (c->stateIndex(state.name) >= 0) throw AnimError(joinDataPath(sp, "name"), quote(state.name) + " is named twice");
      // A clip is a name from clips, an inline definition, or null or absent for a state without
      // one. An inline clip takes its state's name and is not added to clips, so other states
      // cannot refer to it.
      if (auto it = s.find("clip"); it != s.end() && !it->is_null()) {
        if (it->is_string()) {
          auto found = clips.find(it->get<std::string>());
          if (found == clips.end()) throw AnimError(joinDataPath(sp, "clip"), "no clip named " + detail::summary(*it) + " in clips");
          state.clip = found->second;
        } else {
          state.clip = parseClip(state.name, *it, joinDataPath(sp, "clip"));
        }
      }
      if (auto it = s.find("speed"); it != s.end()) {
        state.speed = number(*it, joinDataPath(sp, "speed"));
        if (state.speed < 0) throw AnimError(joinDataPath(sp, "speed"), "cannot be negative");
      }
      c->states_.push_back(std::move(state));
    }
    // Without this key the default stays at index 0, which exists because states cannot be empty.
    // A value that is not a string becomes -1 and shares the error for an unknown name.
    if (auto it = j.find("default"); it != j.end()) {
      c->defaultState_ = it->is_string() ? c->stateIndex(it->get<std::string>()) : -1;
      if (c->defaultState_ < 0) throw AnimError("default", "no state named " + detail::summary(*it));
    }
    if (auto it = j.find("transitions"); it != j.end()) {
      if (!it->is_array()) throw AnimError("transitions", "expected an array of transitions");
      for (size_t i = 0; i < it->size(); ++i) {
        const Json& t = (*it)[i];
        const std::string tp = "transitions/" + std::to_string(i);
        allowOnlyKeys(t, tp, {"from", "to", "when", "exitTime"});
        AnimTransition tr;
        // Turns a state name into its index. "any" is tested before the lookup and gives -1, but
        // just for `from`; in `to` it is an ordinary name, because a transition needs one definite
        // target.
        const auto stateRef = [&](const char* key, bool allowAny) {
          if (!t.contains(key) || !t[key].is_string()) throw AnimError(joinDataPath(tp, key), "missing: a state name");
          const std::string n = t[key].get<std::string>();
          if (allowAny && n == "any") return -1;
          const int idx = c->stateIndex(n);
          if (idx < 0) throw AnimError(joinDataPath(tp, key), "no state named " + quote(n));
          return idx;
        };
        tr.from = stateRef("from", true);
        tr.to = stateRef("to", false);
        if (auto w = t.find("when"); w != t.end()) {
          if (!w->is_object()) throw AnimError(joinDataPath(tp, "when"), "expected an object {\"parameter\": true}");
          for (auto& [k, v] : w->items()) {
            // The init capture `&k = k` is there because C++17 does not let a lambda capture a
            // structured binding directly.
            const bool known = std::any_of(c->parameters_.begin(), c->parameters_.end(),
                                           [&k = k](const auto& p) { return p.first == k; });
            if (!known) throw AnimError(joinDataPath(tp, "when/" + k), "no parameter \"" + k + "\" in parameters");
            if (!v.is_boolean()) throw AnimError(joinDataPath(tp, "when/" + k), "a condition is true or false");
            tr.conditions.emplace_back(k, v.get<bool>());
          }
        }
        if (auto e = t.find("exitTime"); e != t.end()) {
          tr.exitTime = number(*e, joinDataPath(tp, "exitTime"));
          if (tr.exitTime < 0) throw AnimError(joinDataPath(tp, "exitTime"), "cannot be negative");
        }
        // exitTime starts at -1 and a given one cannot be negative, so below 0 means absent. An
        // empty "when" object counts as no conditions.
        if (tr.conditions.empty() && tr.exitTime < 0)
          throw AnimError(tp, "a transition needs conditions (when) or an exitTime");
        c->transitions_.push_back(std::move(tr));
      }
    }
    return c;
  } catch (const AnimError& e) {
    // The path goes in front, as in "states/2/speed: ...". An error about the top-level object has
    // an empty path and gets no prefix.
    error = (e.path.empty() ? "" : e.path + ": ") + e.what();
  } catch (const std::exception& e) {
    // Other exceptions, such as those of the JSON library, have no separate path to show.
    error = e.what();
  }
  return nullptr;
}

}  // namespace engine
