#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace testing_support {

// A headless engine for tests: fixed frame time, a simulated pointer and the log.
class EngineFixture : public ::testing::Test {
 protected:
  EngineFixture();
  ~EngineFixture() override;

  engine::Engine& engine() { return *engine_; }
  // Runs `frames` frames of `dt` seconds (the fixture's frame time by default).
  void step(int frames = 1);
  void stepSeconds(float seconds);
  void setFrameTime(float dt) { dt_ = dt; }
  float frameTime() const { return dt_; }

  // Pointer: the next frame sees the press or release.
  void pointerDown(engine::Vec2 position);
  void pointerMove(engine::Vec2 position);
  void pointerUp();
  void tap(engine::Vec2 position);  // press, one frame, release, one frame

  bool logged(const std::string& text) const { return engine::Log::contains(text); }
  bool loggedContaining(const std::string& part) const;

  // Scenes, switched to as the engine does (the old scene is unloaded, kept
  // objects stay). A name loads <assets root>/scenes/<name>.json; a path (one
  // holding '/' or ending in ".json") loads that file under the name of its
  // stem, so a later reload by that name reads the same file. Returns the
  // loader's error or "".
  std::string loadScene(const std::string& pathOrName);
  // A scene from JSON text, under `name` (reloading that name reads it again).
  std::string loadSceneJson(const std::string& json, const std::string& name = "test");

  std::unique_ptr<engine::Engine> engine_;
  float dt_ = 1.0f / 60.0f;
  bool pendingPress_ = false, pendingRelease_ = false;
  // Makes the engine's scene loader the fixture's (by name, or the files and
  // texts given to loadScene and loadSceneJson).
  void useFixtureSceneLoader();
  // Scene name -> how the fixture loads it (files and texts given to it).
  std::map<std::string, std::function<std::string(engine::Engine&)>> sceneSources_;
};

}  // namespace testing_support
