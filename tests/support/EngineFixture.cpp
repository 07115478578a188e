/*
 * Runs an engine for tests one fixed-length frame at a time, with pointer input and scenes
 * supplied by the test. Pointer calls leave pending flags that the next step() turns into input,
 * while scene calls record a source by name and then have the engine load that name. The log and
 * the settings overrides are shared by the whole program, so they are reset around each test.
 */
#include "EngineFixture.h"

#include <filesystem>

#include "engine/data/Fields.h"
#include "engine/data/Loader.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Settings.h"
#include "engine/store/PersistentStore.h"

namespace testing_support {

EngineFixture::EngineFixture() {
  engine::Log::clear();
  engine::Log::setEcho(false);
  engine::registerEngineTypes();
  engine_ = std::make_unique<engine::Engine>();
  // Every test starts from an empty saved state, no platform records and the
  // settings file as it is.
  engine_->addSystem(std::make_unique<engine::PersistentStore>());
  engine_->addSystem(std::make_unique<engine::Platform>());
  engine::Settings::clearOverrides();
  useFixtureSceneLoader();
}

void EngineFixture::useFixtureSceneLoader() {
  engine_->setSceneLoader([this](engine::Engine& e, const std::string& name) {
    // Scenes registered by the test win over scene files of the same name.
    auto it = sceneSources_.find(name);
    return it != sceneSources_.end() ? it->second(e) : engine::loadSceneByName(e, name);
  });
}

EngineFixture::~EngineFixture() {
  // The engine goes first because its scene loader holds a pointer to this fixture and reads
  // sceneSources_, which would otherwise be destroyed before it.
  engine_.reset();
  engine::Settings::clearOverrides();
  engine::Log::setEcho(true);
}

void EngineFixture::step(int frames) {
  for (int i = 0; i < frames; ++i) {
    auto& p = engine_->rawPointer();
    if (pendingPress_) p.pressedThisFrame = true, p.down = true;
    // Handled after the press, so a press and release queued together give both edges in one frame
    // and leave the pointer up.
    if (pendingRelease_) p.releasedThisFrame = true, p.down = false;
    pendingPress_ = pendingRelease_ = false;
    engine_->runFrame(dt_);
  }
}

void EngineFixture::stepSeconds(float seconds) {
  // Rounds to the nearest frame: 0.5 seconds at 1/60 gives 30, and a time that rounds to 0 still
  // runs one frame.
  int frames = static_cast<int>(seconds / dt_ + 0.5f);
  step(frames < 1 ? 1 : frames);
}

void EngineFixture::pointerDown(engine::Vec2 position) {
  engine_->rawPointer().position = position;
  pendingPress_ = true;
}

void EngineFixture::pointerMove(engine::Vec2 position) { engine_->rawPointer().position = position; }

void EngineFixture::pointerUp() { pendingRelease_ = true; }

void EngineFixture::tap(engine::Vec2 position) {
  pointerDown(position);
  step();
  pointerUp();
  step();
}

std::string EngineFixture::loadScene(const std::string& pathOrName) {
  const bool isPath = pathOrName.find('/') != std::string::npos ||
                      (pathOrName.size() > 5 && pathOrName.ends_with(".json"));
  useFixtureSceneLoader();
  if (!isPath) return engine_->loadSceneNow(pathOrName);
  const std::string name = std::filesystem::path(pathOrName).stem().string();
  // The path is captured by value because the loader runs again on later reloads, after this call
  // has returned.
  sceneSources_[name] = [pathOrName](engine::Engine& e) { return engine::loadSceneFile(e, pathOrName); };
  return engine_->loadSceneNow(name);
}

std::string EngineFixture::loadSceneJson(const std::string& json, const std::string& name) {
  useFixtureSceneLoader();
  sceneSources_[name] = [json, name](engine::Engine& e) { return engine::loadSceneJson(e, json, name + ".json"); };
  return engine_->loadSceneNow(name);
}

bool EngineFixture::loggedContaining(const std::string& part) const {
  for (auto& l : engine::Log::lines())
    if (l.text.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace testing_support
