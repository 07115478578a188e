/*
 * Checks animation data on its own, with no engine running: how a track samples between, on and
 * beyond its keys, and how a malformed controller is refused with a message. Both tests are tables
 * walked by one loop, so a new case is a new row.
 */
#include <gtest/gtest.h>

#include "engine/anim/AnimatorController.h"

using namespace engine;

namespace {

TEST(AnimTrackSampling, InterpolatesBetweenKeysAndHoldsPastThem) {
  AnimTrack t;
  t.keys = {{0.f, Vec4(0)}, {1.f, Vec4(10)}, {2.f, Vec4(20)}};
  struct Case {
    AnimTrack::Interp interp;
    float time, want;
  } cases[] = {
      {AnimTrack::Interp::Linear, -1, 0},  {AnimTrack::Interp::Linear, 0.25f, 2.5f},
      {AnimTrack::Interp::Linear, 1.5f, 15}, {AnimTrack::Interp::Linear, 9, 20},
      {AnimTrack::Interp::Step, 0.99f, 0}, {AnimTrack::Interp::Step, 1, 10},
      {AnimTrack::Interp::Smooth, 0.5f, 5}, {AnimTrack::Interp::Smooth, 0.25f, 1.5625f},
  };
  // The keys are 0, 10 and 20 at 0, 1 and 2 s; times -1 and 9 hold the nearest end. Linear at 1.5
  // gives 15, Step keeps 0 until exactly 1, and Smooth at 0.25 gives 10 * 0.25 * 0.25 * (3 - 2 *
  // 0.25) = 1.5625.
  for (auto& c : cases) {
    t.interp = c.interp;
    EXPECT_NEAR(t.sample(c.time).x, c.want, 1e-4f) << "at " << c.time;
  }
}

// The path in a message follows the JSON with indices from 0: keys/1/0 is the time of the second
// key, keys/0/1 the value of the first.
TEST(AnimatorControllerData, BadDataSaysWhereAndWhat) {
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"states": []})", "states: missing"},
      {R"({"states": [{"name": "A", "clip": "nope"}]})", "states/0/clip: no clip named \"nope\""},
      {R"({"states": [{"name": "A"}, {"name": "A"}]})", "states/1/name: \"A\" is named twice"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "exitTime": 1}]})",
       "transitions/0/to: no state named \"B\""},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "any", "to": "A", "when": {"go": true}}]})",
       "transitions/0/when/go: no parameter \"go\""},
      {R"({"parameters": {"go": false}, "states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]})",
       "transitions/0: a transition needs conditions (when) or an exitTime"},
      {R"({"parameters": {"go": 1}, "states": [{"name": "A"}]})", "parameters/go: a parameter's default is true or false"},
      {R"({"states": [{"name": "A", "clip": {"tracks": [{"property": "rotation", "keys": [[0, 1]]}]}}]})",
       "states/0/clip/tracks/0/property: unknown property \"rotation\""},
      {R"({"states": [{"name": "A", "clip": {"tracks": [{"property": "position.w", "keys": [[0, 1]]}]}}]})",
       "states/0/clip/tracks/0/property: unknown property \"position.w\""},
      {R"({"states": [{"name": "A", "clip": {"tracks": [{"property": "scale", "keys": [[1, [1, 1]], [0, [2, 2]]]}]}}]})",
       "states/0/clip/tracks/0/keys/1/0: keys must be in time order"},
      {R"({"states": [{"name": "A", "clip": {"tracks": [{"property": "active", "keys": [[0, 1]]}]}}]})",
       "states/0/clip/tracks/0/keys/0/1: expected true or false"},
      {R"({"states": [{"name": "A", "clip": {"tracks": [{"property": "color", "keys": [[0, "#12"]]}]}}]})",
       "states/0/clip/tracks/0/keys/0/1: \"#12\" is not a colour"},
      {R"({"states": [{"name": "A", "clip": {"loop": true, "tracks": []}}]})",
       "states/0/clip/length: a looping clip needs a length above 0"},
      {R"({"states": [{"name": "A"}], "default": "B"})", "default: no state named \"B\""},
      {R"({"states": [{"name": "A"}], "speed": 2})", "speed: unknown key"},
  };
  for (auto& c : cases) {
    std::string error;
    // A refused controller comes back null, and the reason is left in error, which is fresh for
    // each row.
    EXPECT_FALSE(AnimatorController::fromJson("bad", Json::parse(c.json), error)) << c.json;
    // A substring match, so a row pins the path and the reason but not the text around them.
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
  }
}

}  // namespace
