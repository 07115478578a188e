#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/ColorTarget.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

Json FieldCodec<AnimatorParameters>::write(const AnimatorParameters& p) {
  Json j = Json::object();
  for (auto& [name, value] : p.values) j[name] = value;
  return j;
}

std::string FieldCodec<AnimatorParameters>::read(const Json& j, AnimatorParameters& p, LoadContext&) {
  if (!j.is_object()) return detail::typeError("an object of bool parameters", j);
  // Filled apart from p, so a bad entry returns its error and leaves p as it was.
  AnimatorParameters out;
  for (auto& [name, value] : j.items()) {
    if (!value.is_boolean()) return name + ": " + detail::typeError("true or false", value);
    out.values.emplace_back(name, value.get<bool>());
  }
  p = std::move(out);
  return {};
}

void Animator::describe(TypeBuilder<Animator>& t) {
  t.field("controller", &Animator::controller).field("unscaledTime", &Animator::unscaledTime);
  t.property<AnimatorParameters>(
      "parameters", [](const Animator& a) { return a.parameters(); },
      [](Animator& a, const AnimatorParameters& p) { a.setParameters(p); });
  t.property<std::string>("state", [](const Animator& a) { return a.currentState(); }, nullptr);
  t.property<float>("stateTime", [](const Animator& a) { return a.stateTime(); }, nullptr);
}

// Rebuilds params_ once per controller: its defaults first, then the pending_ values over them.
// Defaults {a: false, b: true} with pending {a: true, c: true} give {a: true, b: true}, and c gets
// the warning. A new controller starts again from pending_, so values set by SetBool do not carry
// over. The const getters call this, which is why the fields it changes are mutable.
void Animator::ensureReady() const {
  const AnimatorController* c = controller.get();
  if (!c || c == readyFor_) return;
  readyFor_ = c;
  params_.values = c->parameters();
  for (auto& [name, value] : pending_.values) {
    auto it = std::find_if(params_.values.begin(), params_.values.end(), [&name = name](auto& p) { return p.first == name; });
    if (it != params_.values.end()) it->second = value;
    else if (warned_.insert("parameter " + name).second)
      Log::warning("Animator on " + object().path() + ": controller \"" + c->name() + "\" has no parameter \"" +
                   name + "\"");
  }
}

const AnimatorParameters& Animator::parameters() const {
  ensureReady();
  return readyFor_ ? params_ : pending_;
}

void Animator::setParameters(const AnimatorParameters& values) {
  pending_ = values;
  readyFor_ = nullptr;  // merged over the controller's defaults when next needed
}

bool Animator::hasParameter(const std::string& name) const {
  ensureReady();
  if (!readyFor_) return false;
  return std::any_of(params_.values.begin(), params_.values.end(), [&](auto& p) { return p.first == name; });
}

void Animator::SetBool(const std::string& name, bool value) {
  ensureReady();
  if (readyFor_)
    for (auto& p : params_.values)
      if (p.first == name) {
        p.second = value;
        return;
      }
  // The key is the one ensureReady uses, so a missing name is reported once between the two.
  if (warned_.insert("parameter " + name).second)
    Log::warning("Animator on " + object().path() + ": no parameter \"" + name + "\"" +
                 (controller ? "" : " (no controller)"));
}

bool Animator::GetBool(const std::string& name) const {
  ensureReady();
  // The readyFor_ test hides values left in params_ after setParameters has cleared it and no
  // controller is there to merge with.
  for (auto& p : params_.values)
    if (p.first == name) return readyFor_ && p.second;
  return false;
}

const std::string& Animator::currentState() const {
  static const std::string kNone;
  const AnimatorController* c = controller.get();
  if (!c || c->states().empty()) return kNone;
  // While state_ is -1 or out of range this names the default state, the one advance enters in
  // that case.
  const int s = state_ >= 0 && state_ < static_cast<int>(c->states().size()) ? state_ : c->defaultState();
  return c->states()[s].name;
}

// Time in clip lengths, not wrapped: 3 seconds into a 2 second clip is 1.5, looping or not. A
// state with no clip, or one of zero length, counts as played through and gives 1.
float Animator::normalizedTime() const {
  const AnimatorController* c = controller.get();
  if (!c || state_ < 0 || state_ >= static_cast<int>(c->states().size())) return 0;
  const auto& clip = c->states()[state_].clip;
  return clip && clip->length > 0 ? time_ / clip->length : 1.f;
}

void Animator::Play(const std::string& state) {
  const AnimatorController* c = controller.get();
  const int s = c ? c->stateIndex(state) : -1;
  // An unknown name or a missing controller leaves the current state running.
  if (s < 0) {
    Log::warning("Animator on " + object().path() + ": no state \"" + state + "\"");
    return;
  }
  ensureReady();
  enter(s);
}

void Animator::enter(int state) {
  state_ = state;
  time_ = 0;
  fresh_ = true;
  // The cache is indexed by the current clip's tracks; if it were kept, track 0 of the new clip
  // would write to the object of the old clip's track 0.
  targets_.clear();
}

// The first transition in the controller's order that may fire wins, so order is priority. An
// empty condition list counts as met. The caller must have checked that there is a controller.
int Animator::dueTransition() const {
  const AnimatorController* c = controller.get();
  for (const AnimTransition& t : c->transitions()) {
    // A negative from means any state. Such a transition is skipped when it leads to the current
    // state, which it would otherwise restart for as long as its conditions hold.
    if (t.from >= 0 ? t.from != state_ : t.to == state_) continue;
    // A negative exitTime means no wait. As normalizedTime runs past 1, an exitTime of 2.5 on a
    // looping clip waits for two and a half passes.
    if (t.exitTime >= 0 && normalizedTime() < t.exitTime) continue;
    const bool met = std::all_of(t.conditions.begin(), t.conditions.end(),
                                 [&](const auto& cond) { return GetBool(cond.first) == cond.second; });
    if (met) return t.to;
  }
  return -1;
}

void Animator::advance(float dt) {
  ensureReady();
  const AnimatorController* c = controller.get();
  if (!c || c->states().empty()) return;
  // An index into another controller's states means nothing in this one, so a swapped controller
  // begins at its default state. The -1 set by onEnable comes through here too.
  if (state_ < 0 || state_ >= static_cast<int>(c->states().size()) || stateController_ != c) {
    stateController_ = c;
    enter(c->defaultState());
  }
  // A state's first frame shows its first pose; time runs from the next.
  bool shown = !fresh_;  // the current state has been on screen
  if (shown) time_ += dt * c->states()[state_].speed;
  // A few hops at most, so a ring of exit-time-0 transitions cannot spin.
  for (int hop = 0; hop < 8; ++hop) {
    const int next = dueTransition();
    if (next < 0) break;
    // A state that was on screen shows where it got to before it is left (a clip
    // that ran out ends on its last key even when the next state writes nothing);
    // one never shown writes nothing, so passing through it toggles nothing.
    if (shown) writePose();
    shown = false;
    // The new state starts at time 0, so on the next hop a transition with an exit time above 0
    // has to wait, unless the state has no clip length to measure by.
    enter(next);
  }
  fresh_ = false;
  writePose();
}

SceneObject* Animator::findPath(const std::string& path) {
  SceneObject* o = &object();
  size_t at = 0;
  while (o && at < path.size()) {
    const size_t slash = path.find('/', at);
    o = o->findChild(path.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
    at = slash == std::string::npos ? path.size() : slash + 1;
  }
  return o;
}

void Animator::noteFoundPaths() {
  pathsNotedFor_ = controller.get();
  for (const AnimState& state : controller->states())
    if (state.clip)
      for (const AnimTrack& t : state.clip->tracks)
        if (!found_.count(t.path) && findPath(t.path)) found_.insert(t.path);
}

SceneObject* Animator::target(size_t track) {
  const AnimTrack& t = controller->states()[state_].clip->tracks[track];
  if (targets_.size() <= track) targets_.resize(track + 1);
  if (SceneObject* o = targets_[track].get(); o && !o->isDestroyed()) return o;
  SceneObject* o = findPath(t.path);
  // A path that found its object when the animator first drew (or since) and
  // lost it to the running game, as a rig taken apart into a ragdoll does, is
  // skipped quietly: only one that never could is the data's fault.
  if (o)
    found_.insert(t.path);
  else if (!found_.count(t.path) && warned_.insert("path " + t.path).second)
    Log::warning("Animator on " + object().path() + ": no object \"" + t.path + "\" to animate");
  targets_[track] = o;
  return o;
}

namespace {

// A quaternion and its negative are the same rotation, hence the absolute value.
bool sameRotation(const Quat& a, const Quat& b) { return std::abs(glm::dot(a, b)) > 1.f - 1e-7f; }

// Bit k of axes selects component k: 5 (binary 101) takes x and z from value and keeps the current
// y.
Vec3 withAxes(Vec3 current, const Vec4& value, unsigned axes) {
  for (int k = 0; k < 3; ++k)
    if (axes & (1u << k)) current[k] = value[k];
  return current;
}

}  // namespace

void Animator::writePose() {
  if (pathsNotedFor_ != controller.get()) noteFoundPaths();
  const AnimState& state = controller->states()[state_];
  if (!state.clip) return;
  const AnimClip& clip = *state.clip;
  const float t = clip.loop && clip.length > 0 ? std::fmod(time_, clip.length) : std::min(time_, clip.length);
  // Only what the clip keys is written, and only when it differs, so a body or
  // code that moves the rest is never pinned.
  for (size_t i = 0; i < clip.tracks.size(); ++i) {
    const AnimTrack& track = clip.tracks[i];
    SceneObject* o = target(i);
    if (!o) continue;
    const Vec4 v = track.sample(t);
    Transform& tr = o->transform();
    switch (track.property) {
      case AnimProperty::Position: {
        const Vec3 p = withAxes(tr.localPosition(), v, track.axes);
        if (p != tr.localPosition()) tr.setLocalPosition(p);
        break;
      }
      case AnimProperty::Scale: {
        const Vec3 s = withAxes(tr.localScale(), v, track.axes);
        if (s != tr.localScale()) tr.setLocalScale(s);
        break;
      }
      case AnimProperty::Euler: {
        const Vec3 e = track.axes == 7 ? Vec3(v) : withAxes(tr.localEulerAngles(), v, track.axes);
        const Quat q = eulerToQuat(e);
        if (!sameRotation(q, tr.localRotation())) tr.setLocalRotation(q);
        break;
      }
      case AnimProperty::Active: {
        const bool want = v.x > 0.5f;
        if (o->activeSelf() != want) o->setActive(want);
        break;
      }
      case AnimProperty::Color:
      case AnimProperty::Alpha: {
        Component* c = findColorComponent(*o, track.component);
        if (!c) {
          if (warned_.insert("color " + track.path).second)
            Log::warning("Animator on " + object().path() + ": nothing to colour on \"" + o->path() + "\"" +
                         (track.component.empty() ? "" : " (no " + track.component + ")"));
          break;
        }
        Color now;
        if (!readColor(*c, now)) break;
        Color want = track.property == AnimProperty::Color ? Color{v.x, v.y, v.z, v.w} : now;
        if (track.property == AnimProperty::Alpha) want.a = v.x;
        if (!(want == now)) writeColor(*c, want);
        break;
      }
    }
  }
}

void Animator::onEnable() {
  if (resetOnEnable_) {
    resetOnEnable_ = false;
    state_ = -1;  // the default state, entered on the next frame
  }
}

// Sets a flag and leaves state_ alone, so the state can still be read while the object is
// inactive; onEnable does the reset.
void Animator::onDisable() {
  // Switched off on its own it holds its state; its object going inactive starts it over.
  if (!object().activeInHierarchy() || object().isDestroyed()) resetOnEnable_ = true;
}

}  // namespace engine
