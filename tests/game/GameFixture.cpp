/*
 * Runs the game without a screen for tests: builds the engine's systems, loads the game scene,
 * starts play, and acts on the UI as a player would. Starting a match goes through opening the
 * menu, and clicks and card closing end in a tap at an object's screen centre. Time moves only
 * when a test steps it, so the helpers step frames themselves to let the game react.
 */
#include "GameFixture.h"

#include "app/Modules.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Ads.h"
#include "engine/render/ui/UISystem.h"
#include "engine/store/PersistentStore.h"
#include "game/match/Uimanager.h"

namespace testing_support {

GameFixture::GameFixture() {
  app::registerAllTypes();
  engine().setScreenSize(1920, 1080);
  // The program's own systems, headless: nothing is drawn or heard; the
  // input system first, as in the program.
  input = &engine().addSystem(std::make_unique<engine::InputSystem>());
  app::addModuleSystems(engine(), app::Backend{});
}

bool GameFixture::openMenu() {
  // Stored before the scene loads, so that the scene already starts with the hint seen.
  engine::PersistentStore::current().set("Howplay", 1);
  const std::string error = loadScene("scene1");
  if (!error.empty()) {
    ADD_FAILURE() << error;
    return false;
  }
  step();
  return true;
}

bool GameFixture::startMatch() {
  if (!openMenu() || !game::Uimanager::instance) return false;
  game::Uimanager::instance->OnPlay();
  stepSeconds(0.4f);
  // From the second start an interstitial holds game time until it is closed.
  if (!game::Uimanager::instance->isPlay && adCardUp() && closeAds()) stepSeconds(0.4f);
  // Still false when no card was holding the start, or when the card could not be closed.
  return game::Uimanager::instance->isPlay;
}

engine::SceneObject* GameFixture::find(const std::string& path) {
  engine::SceneObject* o = engine().findByPath(path);
  EXPECT_NE(o, nullptr) << path;
  return o;
}

void GameFixture::click(const std::string& path) {
  engine::SceneObject* o = find(path);
  // The lookup has already recorded the failure.
  if (!o) return;
  if (!o->activeInHierarchy()) {
    ADD_FAILURE() << path << " is not shown";
    return;
  }
  tap(engine().system<engine::UISystem>()->screenCenter(*o));
}

namespace {

// The cards of the three advertisement services that are up.
std::vector<engine::SceneObject*> cardsUp() {
  std::vector<engine::SceneObject*> out;
  engine::Component* services[] = {engine::LocationInterstitialService::current(),
                                   engine::PreloadingInterstitialService::current(),
                                   engine::RewardedVideoService::current()};
  for (engine::Component* s : services) {
    // A service may have no current instance, and a card that exists but is hidden does not count
    // as up.
    if (!s) continue;
    engine::SceneObject* card = s->object().findChild("AdCard");
    if (card && card->activeInHierarchy()) out.push_back(card);
  }
  return out;
}

}  // namespace

bool GameFixture::adCardUp() { return !cardsUp().empty(); }

bool GameFixture::closeAds(float seconds) {
  // The time limit becomes a number of passes: 8 seconds at 1/60 s a frame is about 480. The cards
  // are looked up afresh on each pass, as closing one changes the list, and a frame is stepped
  // while the close button is still hidden.
  const int frames = static_cast<int>(seconds / frameTime());
  for (int i = 0; i < frames; ++i) {
    const std::vector<engine::SceneObject*> cards = cardsUp();
    if (cards.empty()) return true;
    engine::SceneObject* close = engine().findByPath(cards.front()->path() + "/Card/Close");
    if (close && close->activeInHierarchy())
      tap(engine().system<engine::UISystem>()->screenCenter(*close));
    else
      step();
  }
  // Asked once more, so that a card closed by the last pass counts as closed.
  return cardsUp().empty();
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
