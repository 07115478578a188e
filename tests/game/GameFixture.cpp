#include "GameFixture.h"

#include "engine/audio/AudioSystem.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ui/UISystem.h"
#include "engine/store/PersistentStore.h"
#include "game/GameTypes.h"
#include "game/match/Uimanager.h"

namespace testing_support {

GameFixture::GameFixture() {
  game::registerGameTypes();
  engine().setScreenSize(1920, 1080);
  // The systems the game runs on, in the program's order; nothing is drawn or heard.
  engine().addSystem(std::make_unique<engine::UISystem>());
  engine().addSystem(std::make_unique<engine::PhysicsSystem>());
  engine().addSystem(std::make_unique<engine::AudioSystem>());
  engine().addSystem(std::make_unique<engine::AnimationSystem>());
  engine().addSystem(std::make_unique<engine::RenderSystem>());
}

bool GameFixture::startMatch() {
  engine::PersistentStore::current().set("Howplay", 1);
  const std::string error = loadScene("scene1");
  if (!error.empty()) {
    ADD_FAILURE() << error;
    return false;
  }
  step();
  if (!game::Uimanager::instance) return false;
  game::Uimanager::instance->OnPlay();
  stepSeconds(0.4f);
  return game::Uimanager::instance->isPlay;
}

engine::SceneObject* GameFixture::makeCamera(float size) {
  camera = engine().createObject("Main Camera");
  camera->transform().setPosition({0, 0, -10});
  auto* cam = camera->addComponent<engine::Camera>();
  cam->isMain = true;
  cam->size = size;
  camera->addComponent<engine::AudioListener>();
  return camera;
}

}  // namespace testing_support
