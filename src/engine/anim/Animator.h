#pragma once
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/data/Fields.h"

namespace engine {

// Bool parameter values by name (the scene data and the dump write them as a
// JSON object {"hpl": false}).
struct AnimatorParameters {
  std::vector<std::pair<std::string, bool>> values;
  bool operator==(const AnimatorParameters&) const = default;
};

template <>
struct FieldCodec<AnimatorParameters> {
  static constexpr const char* kind = "parameters";
  static Json write(const AnimatorParameters& p);
  static std::string read(const Json& j, AnimatorParameters& p, LoadContext&);
};

// Plays an AnimatorController on its object: bool parameters pick the state by
// the controller's transitions, and the state's clip is sampled every frame
// (after timed sequences). It writes only the properties its current clip keys,
// so whatever physics or code moves besides stays theirs. Disabled, it holds
// the pose; its object going inactive sends it back to the default state.
class Animator : public Component {
  QUIVER_COMPONENT(Animator)
 public:
  AssetRef<AnimatorController> controller;
  // Runs on real time, so it plays while the time scale is 0.
  bool unscaledTime = false;

  static void describe(TypeBuilder<Animator>& t);

  // A parameter the controller lacks is ignored (with one warning).
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  bool hasParameter(const std::string& name) const;
  const AnimatorParameters& parameters() const;
  // Replaces the scene data's starting values (before the first frame).
  void setParameters(const AnimatorParameters& values);

  // "" until the first frame with a controller.
  const std::string& currentState() const;
  float stateTime() const { return time_; }
  float normalizedTime() const;
  // Jumps to a state, from its start.
  void Play(const std::string& state);

  // One frame of `dt` seconds: transitions, then the clip written at its new time.
  void advance(float dt);

  void onEnable() override;
  void onDisable() override;

 private:
  void ensureReady() const;
  void enter(int state);
  int dueTransition() const;
  void writePose();
  SceneObject* target(size_t track);
  SceneObject* findPath(const std::string& path);
  void noteFoundPaths();

  mutable AnimatorParameters params_;   // live values once ready
  mutable AnimatorParameters pending_;  // scene data's starting values
  mutable const AnimatorController* readyFor_ = nullptr;
  mutable std::set<std::string> warned_;
  std::set<std::string> found_;  // track paths that have found their object
  const AnimatorController* pathsNotedFor_ = nullptr;  // whose paths found_ has looked up
  const AnimatorController* stateController_ = nullptr;  // whose states state_ counts
  int state_ = -1;
  float time_ = 0;
  bool fresh_ = true;         // the state was just entered: no time passes on its first frame
  bool resetOnEnable_ = false;
  std::vector<Handle<SceneObject>> targets_;  // per track of the current clip
};

}  // namespace engine
