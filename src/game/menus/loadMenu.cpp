/*
 * Holds back the move to scene 1 until the stored FirstTime flag is set. With the flag at 0, start
 * only shows the panel and schedules nothing, so the way on runs through the buttons: AcceptButon
 * records the flag and swaps what is shown, then AcceptButonPlay starts the delay. With any other
 * value, start begins that same delay itself.
 */
#include "game/menus/loadMenu.h"

#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Settings.h"
#include "engine/store/PersistentStore.h"
#include "game/match/GameKeys.h"

namespace game {

void loadMenu::start() {
  if (engine::PersistentStore::current().get(keys::FirstTime) == 0) {
    if (engine::SceneObject* panel = Policy.get()) panel->setActive(true);
    return;
  }
  if (engine::SceneObject* panel = Policy.get()) panel->setActive(false);
  invoke("LoadAdterFewSec", 5, &loadMenu::LoadAdterFewSec);
}

void loadMenu::AcceptButon() {
  // Set before AcceptButonPlay is pressed, so a later start that reads 1 skips the panel even if
  // the player went no further.
  engine::PersistentStore::current().set(keys::FirstTime, 1);
  if (engine::Text* message = text123.get())
    message->setText("Thanks to give your consent! We hope, you will enjoy personalized ad experience");
  if (engine::SceneObject* b = b1__.get()) b->setActive(false);
  if (engine::SceneObject* b = b2__.get()) b->setActive(false);
  if (engine::SceneObject* b = b3__.get()) b->setActive(true);
}

void loadMenu::AcceptButonPlay() {
  if (engine::SceneObject* panel = Policy.get()) panel->setActive(false);
  // Needed here because start returned before scheduling the load when the flag was 0.
  invoke("LoadAdterFewSec", 5, &loadMenu::LoadAdterFewSec);
}

void loadMenu::LoadAdterFewSec() { engine().loadScene(1); }

void loadMenu::CrossButton() { engine::Platform::current().quit(); }

void loadMenu::LearnMore() {
  engine::Platform::current().openURL(engine::Settings::getString("urls.privacy", ""));
}

void loadMenu::describe(engine::TypeBuilder<loadMenu>& t) {
  t.field("Policy", &loadMenu::Policy)
      .field("Loading", &loadMenu::Loading)
      .field("b1__", &loadMenu::b1__)
      .field("b2__", &loadMenu::b2__)
      .field("b3__", &loadMenu::b3__)
      .field("text123", &loadMenu::text123);
  t.op("LoadAdterFewSec", &loadMenu::LoadAdterFewSec)
      .op("AcceptButon", &loadMenu::AcceptButon)
      .op("AcceptButonPlay", &loadMenu::AcceptButonPlay)
      .op("CrossButton", &loadMenu::CrossButton)
      .op("LearnMore", &loadMenu::LearnMore);
}

}  // namespace game
