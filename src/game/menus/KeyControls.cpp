#include "game/menus/KeyControls.h"

#include "engine/core/Engine.h"
#include "engine/platform/Settings.h"
#include "engine/render/ui/UISystem.h"
#include "game/match/Uimanager.h"
#include "game/menus/GameManager.h"

namespace game {

namespace {

bool shown(const GameManager::Object& o) {
  const engine::SceneObject* obj = o.get();
  return obj && obj->activeInHierarchy();
}

// The match has started: the pause button's own rules decide the rest.
bool matchRunning() {
  const Uimanager* ui = Uimanager::instance;
  return ui && ui->isPlay;
}

}  // namespace

void KeyControls::describe(engine::TypeBuilder<KeyControls>&) {}

bool KeyControls::adCardUp() const {
  const engine::UISystem* ui = engine().system<engine::UISystem>();
  return ui && ui->modalActive();
}

void KeyControls::update() {
  const engine::Keys& keys = engine().keys();
  if (keys.focusLostThisFrame && engine::Settings::getBool("pause.onFocusLoss", true))
    if (GameManager* gm = GameManager::instance; gm && matchRunning() && !shown(gm->pausePanel)) gm->pauseQuietly();
  for (const std::string& key : keys.pressedThisFrame) {
    if (key == "Escape") escape();
    else if (key == "P") togglePause();
  }
}

void KeyControls::escape() {
  GameManager* gm = GameManager::instance;
  if (!gm || adCardUp()) return;
  if (shown(gm->pausePanel)) {
    gm->resumeBtn();
    return;
  }
  if (shown(gm->settingPanel) || shown(gm->leaderboardPanel) || shown(gm->shopPanel)) {
    gm->backBtn();
    return;
  }
  if (matchRunning()) gm->pauseBtn();
}

void KeyControls::togglePause() {
  GameManager* gm = GameManager::instance;
  if (!gm || adCardUp()) return;
  if (shown(gm->pausePanel))
    gm->resumeBtn();
  else if (matchRunning())
    gm->pauseBtn();
}

}  // namespace game
