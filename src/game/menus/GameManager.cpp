/*
 * Handles the menus around the match: panels, pause, character choice and a timed cycle of
 * particle effects. The stored SelectPlayer value decides the pictures shown, the object hidden on
 * resume and, through Uimanager::replaceArcher, which archer stands in the scene. Pausing sets
 * paused_ and stops time, and resuming asks Uimanager whether its hint still holds it. The two
 * particle methods keep the cycle going by scheduling each other, so a pause has to cancel their
 * timers.
 */
#include "game/menus/GameManager.h"

#include "engine/core/Engine.h"
#include "engine/platform/Ads.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Settings.h"
#include "engine/render/ui/Canvas.h"
#include "engine/store/PersistentStore.h"
#include "game/match/GameKeys.h"
#include "game/match/Uimanager.h"
#include "game/player/Controil.h"

namespace game {

namespace {

engine::PersistentStore& store() { return engine::PersistentStore::current(); }

constexpr const char* kPause = engine::LocationInterstitialService::kPauseLocation;

}  // namespace

// An empty or expired handle is skipped, so callers can pass fields that the scene leaves unset.
void GameManager::show(const Object& o, bool shown) {
  if (engine::SceneObject* obj = o.get()) obj->setActive(shown);
}

void GameManager::awake() {
  instance = this;
  playerImageFun();
}

void GameManager::onDestroy() {
  if (instance == this) instance = nullptr;
}

void GameManager::start() {
  invoke("enableParticalFun", 60, &GameManager::enableParticalFun);
  if (engine::Text* t = totalCash.get()) t->setText(std::to_string(store().get(keys::TotalCash)));
  if (engine::Text* t = highScore.get()) t->setText(std::to_string(store().get(keys::scoreMax)));
  // Requested ahead of need for the first pause; pauseBtn prepares the next one each time it shows
  // one.
  engine::LocationInterstitialService::instance().Prepare(kPause);
  // Now, in the scene's first frame, so the first picture shows the stored character.
  matchArcherToChoice();
}

void GameManager::matchArcherToChoice() {
  // The scene's archer may not have started yet (and so not be Controil::instance).
  Controil* archer = Controil::instance;
  if (!archer)
    for (Controil* c : engine().activeComponents<Controil>())
      if (c->isLive() && !c->object().isDestroyed()) {
        archer = c;
        break;
      }
  Uimanager* ui = Uimanager::instance;
  // A dead archer is left as it is: Replay reads the stored choice itself when it puts in the new
  // one.
  if (!archer || !ui || archer->isdie) return;
  const bool blade = store().get(keys::SelectPlayer) != 0;
  // Replaced only on a mismatch, so choosing the current character again does not destroy and
  // rebuild the archer.
  if (archer->bladePlayerBool != blade) ui->replaceArcher(*archer);
}

void GameManager::playerImageFun() {
  // Any value but 0 means the blade character, the same rule as Uimanager::characterIndex.
  const bool blade = store().get(keys::SelectPlayer) != 0;
  show(arrowImage, !blade);
  show(bladeImage, blade);
  if (characterChosen.size() >= 2) {
    show(characterChosen[0], !blade);
    show(characterChosen[1], blade);
  }
}

void GameManager::playerSelectBtn(int valueNo) {
  // Stored first, because both calls below read the choice back from the store instead of taking
  // valueNo.
  store().set(keys::SelectPlayer, valueNo);
  playerImageFun();
  matchArcherToChoice();
}

void GameManager::raiseOverlay(bool up) {
  if (engine::SceneObject* o = cavasSetting.get())
    if (auto* canvas = o->getComponent<engine::Canvas>()) canvas->sortingOrder = up ? 1 : 0;
}

void GameManager::pauseBtn() {
  // Only a match under way pauses: not the menu, not from the archer's death
  // on (the game-over sequence owns the screen), not twice.
  Uimanager* ui = Uimanager::instance;
  if (paused_ || !ui || !ui->matchUnderWay()) return;
  // Also refuses while the game-over panel is still showing, whatever the match flags say.
  if (ui->PaneLost && ui->PaneLost->activeSelf()) return;
  paused_ = true;
  engine().setTimeScale(0);
  show(pausePanel, true);
  DisableAfterPlayBtn();
  // The order matters. This call drops the timers already pending; disableParticalFun then hides
  // the effects, including the one DisableAfterPlayBtn has just shown, but schedules
  // enableParticalFun in 20 s; the second cancelInvoke removes that timer, so none stays pending
  // through the pause.
  cancelInvoke();
  disableParticalFun();
  cancelInvoke();
  raiseOverlay(true);
  if (quietPause_) return;
  auto& ads = engine::LocationInterstitialService::instance();
  ads.Show(kPause);
  ads.Prepare(kPause);
}

// The flag is up only for the length of this call, so pauseBtn applies its usual refusals and the
// next ordinary pause asks for an advertisement again.
void GameManager::pauseQuietly() {
  quietPause_ = true;
  pauseBtn();
  quietPause_ = false;
}

void GameManager::resumeBtn() {
  // Without this guard a stray resume would set the time scale and restart the effects although
  // nothing was paused.
  if (!paused_) return;
  paused_ = false;
  // The how-to-play hint, if it is up, keeps time still until it is closed.
  const bool hint = Uimanager::instance && Uimanager::instance->hintShown();
  engine().setTimeScale(hint ? 0 : 1);
  show(pausePanel, false);
  enableAfterPlayBtn();
}

void GameManager::enableAfterPlayBtn() {
  show(pausePanel, false);
  for (const Object& o : gameObjectToEnable) show(o, true);
  raiseOverlay(false);
  // Everything in the list was just shown, so this has to come after the loop: the blade character
  // hides entry 2 and keeps 3, the arrow character the reverse. Shorter lists are left fully
  // shown.
  if (gameObjectToEnable.size() >= 4) {
    const bool blade = store().get(keys::SelectPlayer) != 0;
    show(gameObjectToEnable[blade ? 2 : 3], false);
  }
  if (particalSystem.size() >= 2) {
    show(particalSystem[1], false);
    show(particalSystem[0], true);
  }
  // Restarts the cycle that pauseBtn cancelled: effect 0 shows for 8 s, then disableParticalFun
  // hides it and arms the next one 20 s later.
  invoke("disableParticalFun", 8, &GameManager::disableParticalFun);
}

void GameManager::DisableAfterPlayBtn() {
  for (const Object& o : gameObjectToEnable) show(o, false);
  if (particalSystem.size() >= 2) show(particalSystem[1], true);
}

// One half of the cycle: 5 s shown, then 20 s hidden, so effects come round every 25 s after the
// first at 60 s. With fewer than two effects none is shown, but the timers keep running.
void GameManager::enableParticalFun() {
  if (particalSystem.size() >= 2) {
    const int k = engine().random().range(0, static_cast<int>(particalSystem.size()) - 1);
    show(particalSystem[static_cast<size_t>(k)], true);
  }
  invoke("disableParticalFun", 5, &GameManager::disableParticalFun);
}

void GameManager::disableParticalFun() {
  for (const Object& o : particalSystem) show(o, false);
  invoke("enableParticalFun", 20, &GameManager::enableParticalFun);
}

void GameManager::settingBtn() {
  show(settingPanel, true);
  for (const Object& o : twoPlayer) show(o, false);
}

void GameManager::leaderBordBtn() {
  show(leaderboardPanel, true);
  for (const Object& o : twoPlayer) show(o, false);
}

void GameManager::shopBtn() {
  show(shopPanel, true);
  for (const Object& o : twoPlayer) show(o, false);
}

// Closes all three panels without asking which is open, then brings back the twoPlayer objects
// that opening any of them hid.
void GameManager::backBtn() {
  show(settingPanel, false);
  show(leaderboardPanel, false);
  show(shopPanel, false);
  for (const Object& o : twoPlayer) show(o, true);
}

// Swaps the two pictures only; the stored Sound setting is changed by Uimanager::SetSound.
void GameManager::soundOnOff(int vals) {
  if (soundBtn.size() < 2) return;
  show(soundBtn[0], vals != 0);
  show(soundBtn[1], vals == 0);
}

void GameManager::musicOnOff(int vals) {
  if (musicBtn.size() >= 2) {
    show(musicBtn[0], vals != 0);
    show(musicBtn[1], vals == 0);
  }
  // Outside the size check, so the music object is switched even when the scene has no pair of
  // buttons.
  show(musicSound, vals != 0);
}

void GameManager::rateBtn() { engine::Platform::current().openURL(engine::Settings::getString("urls.rate", "")); }

void GameManager::homeBtn() {
  paused_ = false;
  // The scale is set on the engine, not on this component, so a pause's 0 is undone before the
  // scene is loaded again.
  engine().setTimeScale(1);
  engine().loadScene(engine().activeSceneName());
}

void GameManager::exitBtn() { engine::Platform::current().quit(); }

void GameManager::describe(engine::TypeBuilder<GameManager>& t) {
  t.field("gameObjectToEnable", &GameManager::gameObjectToEnable)
      .field("pausePanel", &GameManager::pausePanel)
      .field("settingPanel", &GameManager::settingPanel)
      .field("leaderboardPanel", &GameManager::leaderboardPanel)
      .field("shopPanel", &GameManager::shopPanel)
      .field("arrowImage", &GameManager::arrowImage)
      .field("bladeImage", &GameManager::bladeImage)
      .field("particalSystem", &GameManager::particalSystem)
      .field("topHEadImg", &GameManager::topHEadImg)
      .field("musicSound", &GameManager::musicSound)
      .field("totalCash", &GameManager::totalCash)
      .field("highScore", &GameManager::highScore)
      .field("soundBtn", &GameManager::soundBtn)
      .field("musicBtn", &GameManager::musicBtn)
      .field("gameoverScore", &GameManager::gameoverScore)
      .field("gameoverBest", &GameManager::gameoverBest)
      .field("cavasSetting", &GameManager::cavasSetting)
      .field("twoPlayer", &GameManager::twoPlayer)
      .field("characterChosen", &GameManager::characterChosen);
  // These strings are the names the operations are registered under, so renaming a C++ method must
  // not change them.
  t.op("playerImageFun", &GameManager::playerImageFun)
      .op("playerSelectBtn", &GameManager::playerSelectBtn)
      .op("pauseBtn", &GameManager::pauseBtn)
      .op("resumeBtn", &GameManager::resumeBtn)
      .op("enableAfterPlayBtn", &GameManager::enableAfterPlayBtn)
      .op("DisableAfterPlayBtn", &GameManager::DisableAfterPlayBtn)
      .op("enableParticalFun", &GameManager::enableParticalFun)
      .op("disableParticalFun", &GameManager::disableParticalFun)
      .op("settingBtn", &GameManager::settingBtn)
      .op("leaderBordBtn", &GameManager::leaderBordBtn)
      .op("shopBtn", &GameManager::shopBtn)
      .op("backBtn", &GameManager::backBtn)
      .op("soundOnOff", &GameManager::soundOnOff)
      .op("musicOnOff", &GameManager::musicOnOff)
      .op("rateBtn", &GameManager::rateBtn)
      .op("homeBtn", &GameManager::homeBtn)
      .op("exitBtn", &GameManager::exitBtn);
}

}  // namespace game
