#pragma once
// A state machine of key-framed clips, read from assets/animations/*.json
// (format: docs/engine/anim.md). Shared, read-only data: each Animator keeps
// its own state, time and parameter values.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/data/Fields.h"

namespace engine {

// What a track writes on its target object.
enum class AnimProperty { Position, Euler, Scale, Active, Color, Alpha };

struct AnimTrack {
  enum class Interp { Linear, Step, Smooth };
  std::string path;  // from the animator's object: "" itself, "Panel/Hand"
  AnimProperty property = AnimProperty::Position;
  unsigned axes = 7;        // Position, Euler, Scale: bit 0 x, bit 1 y, bit 2 z
  std::string component;    // Color, Alpha: the component type to colour ("" any colourable one)
  Interp interp = Interp::Linear;
  std::vector<std::pair<float, Vec4>> keys;  // (time, value), time ascending

  Vec4 sample(float time) const;
};

struct AnimClip {
  std::string name;
  float length = 0;  // seconds
  bool loop = false;
  std::vector<AnimTrack> tracks;
};

struct AnimState {
  std::string name;
  std::shared_ptr<const AnimClip> clip;  // null: the state writes nothing
  float speed = 1;
};

struct AnimTransition {
  int from = -1;  // a state index, or -1 for any state (never into itself)
  int to = 0;
  std::vector<std::pair<std::string, bool>> conditions;  // every parameter must have its value
  float exitTime = -1;  // normalized time of `from` before it may leave (< 0: none)
};

class AnimatorController {
 public:
  static constexpr const char* kAssetFolder = "animations";
  static std::shared_ptr<AnimatorController> fromJson(const std::string& name, const Json& definition,
                                                      std::string& error);

  const std::string& name() const { return name_; }
  // Bool parameters with their defaults, by name.
  const std::vector<std::pair<std::string, bool>>& parameters() const { return parameters_; }
  const std::vector<AnimState>& states() const { return states_; }
  const std::vector<AnimTransition>& transitions() const { return transitions_; }
  int defaultState() const { return defaultState_; }
  int stateIndex(const std::string& name) const;  // -1 when absent

 private:
  std::string name_;
  std::vector<std::pair<std::string, bool>> parameters_;
  std::vector<AnimState> states_;
  std::vector<AnimTransition> transitions_;
  int defaultState_ = 0;
};

}  // namespace engine
