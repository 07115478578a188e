#include "game/menus/KeyControls.h"

#include "engine/core/Engine.h"
#include "engine/platform/Settings.h"
#include "engine/render/ui/UISystem.h"
#include "game/menus/GameManager.h"

namespace game {

namespace {

// A panel switched on under an inactive parent counts as not shown.
bool shown(const GameManager::Object& o) {
  const engine::SceneObject* obj = o.get();
  return obj && obj->activeInHierarchy();
}

}  // namespace

void KeyControls::describe(engine::TypeBuilder<KeyControls>& t) { t.field("pauseButton", &KeyControls::pauseButton); }

bool KeyControls::pauseButtonPressable(bool beneathCards) const {
  const engine::SceneObject* button = pauseButton.get();
  const engine::UISystem* ui = engine().system<engine::UISystem>();
  if (!button || !ui || !button->activeInHierarchy()) return false;
  // A press at its centre must land on it (or on its label), not on what covers it.
  const engine::Vec2 at = ui->screenCenter(*button);
  const engine::SceneObject* hit = beneathCards ? ui->hitTestBeneathModal(at) : ui->hitTest(at);
  for (; hit; hit = hit->parent())
    if (hit == button) return true;
  return false;
}

bool KeyControls::adCardUp() const {
  const engine::UISystem* ui = engine().system<engine::UISystem>();
  return ui && ui->modalActive();
}

void KeyControls::update() {
  const engine::Keys& keys = engine().keys();
  // An advertisement card over the match does not keep the focus pause away:
  // the player comes back to the pause panel once the card is gone.
  if (keys.focusLostThisFrame && engine::Settings::getBool("pause.onFocusLoss", true))
    if (GameManager* gm = GameManager::instance; gm && pauseButtonPressable(adCardUp())) gm->pauseQuietly();
  for (const std::string& key : keys.pressedThisFrame) {
    if (key == "Escape") escape();
    else if (key == "P") togglePause();
  }
}

void KeyControls::escape() {
  GameManager* gm = GameManager::instance;
  if (!gm || adCardUp()) return;
  // Tested before the other panels, so one press resumes the match even if another panel is also
  // active.
  if (shown(gm->pausePanel)) {
    gm->resumeBtn();
    return;
  }
  if (shown(gm->settingPanel) || shown(gm->leaderboardPanel) || shown(gm->shopPanel)) {
    gm->backBtn();
    return;
  }
  if (pauseButtonPressable()) gm->pauseBtn();
}

void KeyControls::togglePause() {
  GameManager* gm = GameManager::instance;
  if (!gm || adCardUp()) return;
  if (shown(gm->pausePanel))
    gm->resumeBtn();
  else if (pauseButtonPressable())
    gm->pauseBtn();
}

}  // namespace game
