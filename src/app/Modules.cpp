/*
 * Builds the engine's set of module systems and hands each one what it needs from the chosen
 * backend: the renderer, the sound output and the drawing settings. The same renderer pointer goes
 * to the UI and the render system, and detachRenderer takes it back from both before it is
 * destroyed. The remaining functions pass straight through to the engine and the game.
 */
#include "app/Modules.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/MixerAudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Fields.h"
#include "engine/data/Loader.h"
#include "engine/data/ObjectDump.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/platform/Settings.h"
#include "engine/render/PresentSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/platform/Platform.h"
#include "engine/render/ui/Notice.h"
#include "engine/render/ui/UISystem.h"
#include "game/GameTypes.h"

namespace app {

using namespace engine;

void registerAllTypes() {
  registerEngineTypes();
  game::registerGameTypes();
}

namespace {

// Headless and offscreen runs (no sound) record what would sound; a window
// tries the mixer and falls back to recording when the machine has no sound.
std::unique_ptr<AudioBackend> audioBackendFor(const Backend& backend) {
  // A supplied factory wins over the kind, even in a headless run, and its result is used as it
  // is.
  if (backend.audio) return backend.audio();
  if (backend.kind != BackendKind::Window) return nullptr;
  std::string error;
  auto mixer = MixerAudioBackend::open(&error);
  if (!mixer) {
    Log::warning("audio: " + error + "; playing without sound");
    return nullptr;
  }
  return mixer;
}

}  // namespace

void addModuleSystems(Engine& engine, const Backend& backend) {
  UISystem& ui = engine.addSystem(std::make_unique<UISystem>());
  ui.setRenderer(backend.renderer);
  ui.setKeepStillCanvases(Settings::getBool("render.keepPictures", true));
  addPhysicsSystem(engine);
  engine.addSystem(std::make_unique<AudioSystem>(audioBackendFor(backend)));
  addAnimationSystem(engine);
  RenderSystem& render = engine.addSystem(std::make_unique<RenderSystem>());
  render.setRenderer(backend.renderer);
  render.setDrawEveryFrame(backend.drawEveryFrame);
  render.setKeepStillRuns(Settings::getBool("render.keepPictures", true));
  engine.addSystem(std::make_unique<PresentSystem>());
  // The platform is looked up once, here, so one added later gets no handler. The handler holds
  // the engine by reference and must not be called after the engine is gone.
  if (auto* platform = engine.system<Platform>())
    platform->setNoticeHandler([&engine](const std::string& text) { showNotice(engine, text); });
}

void addPhysicsSystem(Engine& engine) { engine.addSystem(std::make_unique<PhysicsSystem>()); }

void addAnimationSystem(Engine& engine) { engine.addSystem(std::make_unique<AnimationSystem>()); }

// Covers the two systems that addModuleSystems gives the renderer to; another one that keeps the
// pointer has to be added here. Absent systems are skipped.
void detachRenderer(Engine& engine) {
  if (auto* ui = engine.system<UISystem>()) ui->setRenderer(nullptr);
  if (auto* rs = engine.system<RenderSystem>()) rs->setRenderer(nullptr);
}

// The present system's existence is the whole test, so the answer is false until addModuleSystems
// has run.
bool modulesTakeCaptures(const Engine& engine) { return engine.system<PresentSystem>() != nullptr; }

void installSceneLoading(Engine& engine) { installSceneLoader(engine); }

nlohmann::json dumpSceneObjects(const Engine& engine) { return dumpObjects(engine); }

}  // namespace app
