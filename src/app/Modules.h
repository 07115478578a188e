#pragma once
// Where the program wires in the engine's modules: their systems in frame
// order, the scene loader, and the objects of the state dump.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/CommandLine.h"

struct SDL_Renderer;

namespace engine {
class Engine;
class AudioBackend;
}

namespace app {

struct Backend {
  BackendKind kind = BackendKind::Headless;
  SDL_Renderer* renderer = nullptr;  // null: nothing is drawn
  // False: only the frames a screen capture is asked for are drawn (offscreen
  // runs, where nobody sees the others).
  bool drawEveryFrame = true;
  // When set, makes the sound backend in place of the one the kind picks.
  std::function<std::unique_ptr<engine::AudioBackend>()> audio;
};

// Registers every component type of the engine and the game.
void registerAllTypes();
// Adds the modules' systems after the input system, in the order the frame
// runs them: UI, physics, audio, animation, rendering, presenting; the UI
// shows the notices of the engine's platform, when it has one already.
void addModuleSystems(engine::Engine& engine, const Backend& backend);
// The physics and animation modules' systems (added by addModuleSystems).
void addPhysicsSystem(engine::Engine& engine);
void addAnimationSystem(engine::Engine& engine);
// Called before the renderer is destroyed, so no system keeps it.
void detachRenderer(engine::Engine& engine);
// True when a module writes (and so takes) the frame's capture requests.
bool modulesTakeCaptures(const engine::Engine& engine);
// Makes Engine::loadScene* read Assets::root()/scenes/<name>.json.
void installSceneLoading(engine::Engine& engine);
// The state dump's "objects" array.
nlohmann::json dumpSceneObjects(const engine::Engine& engine);

}  // namespace app
