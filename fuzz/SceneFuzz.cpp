// The scene and template loader on any text, with every component type of the
// engine and the game registered and the program's systems in place, headless
// (nothing drawn or heard). Named templates, sprites and sounds come from the
// shipped assets.
//
// A text holding "objects" is loaded as a scene file. Any other text is
// checked as a template file, the way the loader reads and trial-builds one.
// Either way the load must return (an error is fine) and a fresh engine is
// made for each input, so no input leaves anything behind for the next.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "app/Modules.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Fields.h"
#include "engine/data/Loader.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Platform.h"
#include "engine/store/PersistentStore.h"
#include "game/GameTypes.h"

namespace {
const std::string* dataFolder = nullptr;
bool showResult = false;  // QUIVER_FUZZ_SHOW=1: each load's outcome on standard error
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dataFolder = &fuzz_support::useTempFolder("scene");
  engine::Log::setEcho(false);
  showResult = std::getenv("QUIVER_FUZZ_SHOW") != nullptr;
  engine::Assets::setRoot(QUIVER_SOURCE_ASSETS);
  engine::registerEngineTypes();
  game::registerGameTypes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool scene = text.find("\"objects\"") != std::string::npos;
  engine::Log::clear();
  {
    engine::Engine engine;
    engine.random().seed(1);
    engine.setScreenSize(1920, 1080);
    // The program's systems in its order: input, the modules, the platform and
    // a store kept in memory.
    engine.addSystem(std::make_unique<engine::InputSystem>());
    app::addModuleSystems(engine, app::Backend{});
    engine.addSystem(std::make_unique<engine::Platform>()).setDataFolder(*dataFolder);
    engine.addSystem(std::make_unique<engine::PersistentStore>());
    const std::string error = scene ? engine::loadSceneJson(engine, text, "fuzz.json")
                                    : engine::checkTemplateJson(text, "Fuzzed", "fuzz.json");
    if (showResult) std::fprintf(stderr, "scene fuzz: %s\n", error.empty() ? "loaded" : error.c_str());
  }
  engine::Log::clear();
  return 0;
}
