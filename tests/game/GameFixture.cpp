#include "GameFixture.h"

#include "app/Modules.h"
#include "engine/store/PersistentStore.h"
#include "game/match/Uimanager.h"

namespace testing_support {

GameFixture::GameFixture() {
  app::registerAllTypes();
  engine().setScreenSize(1920, 1080);
  // The program's own systems, headless: nothing is drawn or heard.
  app::addModuleSystems(engine(), app::Backend{});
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
