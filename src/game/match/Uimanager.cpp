/*
 * Carries a match from the play button through the score and the hit-point bar to the game-over
 * count-up and the replay. OnPlay marks the match started and GetPlay sets isPlay shortly after;
 * kills then reach UpdateScore until OnLost sets over_, which freezes the score and leads by way
 * of ActionOnLost to OnLosts. Replay clears over_ and rebuilds the field through DeayOnRePlay. The
 * time scale is shared with GameManager's pause, so the hint code weighs both before letting time
 * run.
 */
#include "game/match/Uimanager.h"

#include <cstdlib>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Ads.h"
#include "engine/render/Camera.h"
#include "engine/data/Loader.h"
#include "engine/store/PersistentStore.h"
#include "game/enemies/ManagerEnamy.h"
#include "game/match/GameKeys.h"
#include "game/menus/GameManager.h"
#include "game/player/Controil.h"
#include "game/sound/SoundManager.h"

namespace game {

using engine::Vec3;

void Uimanager::awake() {
  instance = this;
  // A full-screen advertisement over the match holds it still (as a phone puts
  // the game in the background); it runs on where it stood once the card goes.
  engine().setTimeHold([self = engine::Handle<Uimanager>(this)] {
    // The callback reaches the component through a handle, so once this Uimanager is gone it
    // answers false and no longer holds time.
    const Uimanager* ui = self.get();
    return ui && ui->matchUnderWay() && engine::adCardUp();
  });
  auto& store = engine::PersistentStore::current();
  // Defaults go in only where a key is missing, so a stored best score or sound choice survives
  // each load of the scene.
  if (!store.has(keys::scoreMax)) store.set(keys::scoreMax, 0);
  if (!store.has(keys::Sound)) store.set(keys::Sound, 1);
  if (!store.has(keys::Howplay)) store.set(keys::Howplay, 0);
  store.save();
  engine::Log::info("cccc " + std::to_string(19));
  engine::Log::info("ctt " + std::to_string(247));
}

void Uimanager::start() {
  score = 0;
  applySound();
  if (engine::Text* t = scoreText.get()) t->setText(std::to_string(score));
}

void Uimanager::onDestroy() {
  // Cleared only while it still names this component, so a newer Uimanager that has already
  // registered itself in awake is left in place.
  if (instance == this) instance = nullptr;
}

void Uimanager::applySound() {
  // Only a stored 1 counts as on. Child 0 of the switch is the "on" picture and child 1 the "off"
  // one, so their order in the scene matters.
  const bool on = engine::PersistentStore::current().get(keys::Sound) == 1;
  if (engine::SceneObject* sw = setSound.get()) {
    if (engine::SceneObject* onPicture = sw->child(0)) onPicture->setActive(on);
    if (engine::SceneObject* offPicture = sw->child(1)) offPicture->setActive(!on);
  }
  if (engine::Camera* camera = engine::Camera::main())
    if (auto* listener = camera->object().getComponent<engine::AudioListener>()) listener->setEnabled(on);
}

void Uimanager::SetSound() {
  auto& store = engine::PersistentStore::current();
  store.set(keys::Sound, store.get(keys::Sound) == 1 ? 0 : 1);
  store.save();
  applySound();
}

void Uimanager::OnPlay() {
  // Set at once, while isPlay follows 0.3 s later in GetPlay. matchUnderWay() is therefore already
  // true when the advertisement is asked for, and the hold from awake can apply to it.
  started_ = true;
  invoke("GetPlay", 0.3f, &Uimanager::GetPlay);
  if (auto* ads = engine::PreloadingInterstitialService::current()) ads->ShowInterstitial();
}

// Changes the flag and the animator but not the time scale; callers run applyTimeScale afterwards,
// which reads the flag set here.
void Uimanager::setHint(bool shown) {
  hintShown_ = shown;
  if (auto* animator = object().getComponent<engine::Animator>()) animator->SetBool(params::hpl, shown);
}

void Uimanager::GetPlay() {
  isPlay = true;
  auto& store = engine::PersistentStore::current();
  // The hint is marked as seen when it opens, not when it is closed, so quitting while it is up
  // does not bring it back in the next session.
  if (store.get(keys::Howplay) != 0) return;
  setHint(true);
  applyTimeScale();
  store.set(keys::Howplay, 1);
  store.save();
}

void Uimanager::OpPlayOnHowPlay() {
  setHint(false);
  applyTimeScale();
}

void Uimanager::applyTimeScale() {
  // Either holder is enough to stop time: closing the hint during a pause leaves the scale at 0,
  // and it returns to 1 only when both are gone.
  const bool paused = GameManager::instance && GameManager::instance->isPaused();
  engine().setTimeScale(hintShown_ || paused ? 0 : 1);
}

void Uimanager::UpdateScore() {
  // The match's number is fixed at the death: a kill by an arrow still in
  // flight after it scores nothing.
  if (over_) return;
  ++score;
  const std::string shown = std::to_string(score);
  if (engine::Text* t = txtScore.get()) t->setText(shown);
  if (engine::Text* t = scoreText.get()) t->setText(shown);
  engine::Text* label = txtScore.get();
  if (!label) return;
  // The label's children serve as a small pool of pop-ups: the first inactive one is used. With
  // all of them showing, the kill still counts but gets no pop.
  for (engine::SceneObject* child : label->object().children()) {
    if (!child->activeInHierarchy()) {
      startRoutine(DelayScaleScore(Object(child)));
      return;
    }
  }
}

engine::Routine Uimanager::DelayScaleScore(Object ob) {
  if (engine::SceneObject* pop = ob.get()) pop->setActive(true);
  // Seven steps up (i = 0 to 6) and seven down (7 to 13): with sc at 0.1 the label grows from 1.0
  // to about 1.7 and shrinks back.
  for (int i = 0; i < 14; ++i) {
    co_await engine::wait(0.002f);
    if (engine::Text* label = txtScore.get()) {
      const Vec3 step(sc, sc, sc);
      engine::Transform& t = label->object().transform();
      t.setLocalScale(i <= 6 ? t.localScale() + step : t.localScale() - step);
    }
  }
  // Sets the exact scale again, because float steps drift and the pops of two quick kills can
  // overlap on the same label.
  if (engine::Text* label = txtScore.get()) label->object().transform().setLocalScale(Vec3(1, 1, 1));
  co_await engine::wait(1);
  if (engine::SceneObject* pop = ob.get()) pop->setActive(false);
}

// Moves the bar one unit per wait, so -20 takes 20 steps down and then colours the fill red. Zero
// takes no step and colours it green. A change that is cut short by a newer epoch leaves the
// colour alone.
engine::Routine Uimanager::ChanGevalueSlide(int value) {
  const int epoch = barEpoch_;
  // In 64 bits, so the most negative value has a magnitude too.
  const long long n = std::llabs(static_cast<long long>(value));
  for (long long i = 0; i < n; ++i) {
    co_await engine::wait(0.005f);
    if (epoch != barEpoch_) co_return;  // a replay's refill took the bar over
    if (engine::Slider* bar = sliderHp.get()) bar->setValue(bar->value() + (value >= 0 ? 1.f : -1.f));
  }
  if (engine::Image* fill = imgSlider.get())
    fill->setColor(value >= 0 ? engine::Color{0, 1, 0, 1} : engine::Color{1, 0, 0, 1});
}

void Uimanager::OnLost() {
  // Only the first call after a match begins counts; a second one would read back the best just
  // stored and schedule the panel again.
  if (over_) return;
  over_ = true;
  auto& store = engine::PersistentStore::current();
  // Read before the new score is stored below, since afterwards the store can no longer tell
  // whether this match beat the old best.
  bestBefore_ = store.get(keys::scoreMax);
  if (GameManager* menus = GameManager::instance) {
    if (engine::Text* t = menus->gameoverScore.get()) t->setText(std::to_string(score));
    if (engine::Text* t = menus->gameoverBest.get()) t->setText(std::to_string(bestBefore_));
    menus->raiseOverlay(true);
  }
  // A beating score is kept at once, so leaving before the count-up ends loses nothing.
  if (score > bestBefore_) {
    store.set(keys::scoreMax, score);
    store.save();
  }
  if (engine::Text* t = txtScore.get()) t->object().setActive(false);
  invoke("ActionOnLost", 2, &Uimanager::ActionOnLost);
}

void Uimanager::ActionOnLost() {
  if (engine::SceneObject* panel = PaneLost.get()) panel->setActive(true);
  // over_ is set by now, so the hold from awake does not apply and the count-up is not stopped by
  // it behind an advertisement card.
  if (auto* ads = engine::PreloadingInterstitialService::current()) ads->ShowInterstitial();
  startRoutine(OnLosts());
}

void Uimanager::setBanner(bool shown) {
  if (auto* animator = object().getComponent<engine::Animator>()) animator->SetBool(params::newBest, shown);
}

engine::Routine Uimanager::OnLosts() {
  auto& store = engine::PersistentStore::current();
  engine::SceneObject* counting = txtDelayScore ? txtDelayScore->object().child(0) : nullptr;
  if (counting) counting->setActive(true);
  bool best = false;
  if (engine::Text* t = txtMaxScore.get()) t->setText(std::to_string(bestBefore_) + " Best");
  // Compared with the value kept at the death, because the store already holds this score if it
  // was a record. Equalling the old best is not a new best.
  if (score > bestBefore_) best = true;
  int shown = 0;
  // Capturing by reference works across the waits because shown lives in the coroutine's frame
  // until the routine ends.
  auto tick = [&](int by) {
    shown += by;
    if (engine::Text* t = txtDelayScore.get()) t->setText(std::to_string(shown) + " kill");
    if (SoundManager* sounds = SoundManager::Instance) sounds->GetSoundScore();
  };
  // Caps the count-up at 15 ticks, about 1.5 s. A score of 47 climbs by 3 to 45 and the line after
  // the loops writes the exact 47; a score of 8 takes eight ticks of 1, and 0 takes none.
  if (score > 14) {
    const int increment = score / 15;
    for (int i = 0; i < 15; ++i) {
      co_await engine::wait(0.1f);
      tick(increment);
    }
  } else {
    for (int i = 0; i < score; ++i) {
      co_await engine::wait(0.1f);
      tick(1);
    }
  }
  if (engine::Text* t = txtDelayScore.get()) t->setText(std::to_string(score) + " kill");
  // Looked up again instead of reusing counting, since the object may have gone during the waits.
  if (engine::SceneObject* c = txtDelayScore ? txtDelayScore->object().child(0) : nullptr) c->setActive(false);
  engine::Log::info(best ? "True" : "False");
  if (best) {
    // Stored and saved at the death already.
    if (store.get(keys::scoreMax) < score) {
      store.set(keys::scoreMax, score);
      store.save();
    }
    if (SoundManager* sounds = SoundManager::Instance)
      if (engine::AudioSource* fanfare = sounds->newBest.get()) fanfare->Play();
    setBanner(true);
    const std::string newBest = std::to_string(store.get(keys::scoreMax));
    if (engine::Text* t = txtMaxScore.get()) t->setText(newBest + " New Best");
    // The panel's large BEST showed the best before this match; it is stale now.
    if (GameManager* menus = GameManager::instance)
      if (engine::Text* t = menus->gameoverBest.get()) t->setText(newBest);
  }
  if (engine::SceneObject* button = btnPlay.get()) button->setActive(true);
}

// Clears over_ immediately, so matchUnderWay() is true again at once, while isPlay comes back only
// after the one-second wait in DeayOnRePlay.
void Uimanager::Replay() {
  if (engine::Text* t = txtScore.get()) t->object().setActive(true);
  if (engine::SceneObject* panel = PaneLost.get()) panel->setActive(false);
  startRoutine(DeayOnRePlay());
  over_ = false;
  score = 0;
  if (engine::Text* t = txtScore.get()) t->setText("0");
  // The pause panel's kills are this match's too, not the last one's.
  if (engine::Text* t = scoreText.get()) t->setText("0");
  // Must come before the refill starts: the refill then takes the new epoch, and bar changes left
  // over from the last match see a different one and stop.
  ++barEpoch_;
  startBarChange(100);
  setBanner(false);
  if (engine::SceneObject* button = btnPlay.get()) button->setActive(false);
  engine().setTimeScale(1);
}

// Does nothing without a registered archer, as the new one takes its position from the one it
// replaces.
void Uimanager::replaceArcher() {
  if (Controil* archer = Controil::instance) replaceArcher(*archer);
}

void Uimanager::replaceArcher(Controil& archer) {
  // Copied before the archer is destroyed, as the replacement is placed from it.
  const Vec3 at = archer.object().transform().position();
  engine().destroy(&archer.object());
  int s = characterIndex(engine::PersistentStore::current().get(keys::SelectPlayer));
  // characterIndex gives 0 or 1, so a scene listing a single archer falls back to entry 0 when the
  // blade character is stored.
  if (s >= static_cast<int>(makeplayer.size())) {
    engine::Log::warning("the scene has " + std::to_string(makeplayer.size()) + " archers, none for character " +
                         std::to_string(s) + "; taking archer 0");
    s = 0;
  }
  if (!makeplayer.empty()) engine::instantiate(makeplayer[static_cast<size_t>(s)], at, engine::Quat(1, 0, 0, 0));
}

// Swaps the archer, removes the objects tagged destroid and resets the spawner, then waits a
// second before isPlay is set again.
engine::Routine Uimanager::DeayOnRePlay() {
  isPlay = false;
  replaceArcher();
  for (engine::SceneObject* o : engine().findAllWithTag(tags::destroid)) engine().destroy(o);
  if (ManagerEnamy* spawner = ManagerEnamy::instance) spawner->OnRePlay();
  co_await engine::wait(1);
  isPlay = true;
}

// Forwards to whichever archer is current, so the button keeps working after replaceArcher has
// swapped the object.
void Uimanager::jumpBtn() {
  if (Controil* archer = Controil::instance) archer->jumpBtn();
}

void Uimanager::sitBtn() {
  if (Controil* archer = Controil::instance) archer->sitBtn();
}

void Uimanager::describe(engine::TypeBuilder<Uimanager>& t) {
  t.field("score", &Uimanager::score).range(0, 1000000)
      .field("txtScore", &Uimanager::txtScore)
      .field("txtDelayScore", &Uimanager::txtDelayScore)
      .field("txtMaxScore", &Uimanager::txtMaxScore)
      .field("isPlay", &Uimanager::isPlay)
      .field("PaneLost", &Uimanager::PaneLost)
      .field("makeplayer", &Uimanager::makeplayer)
      .field("positionplayer", &Uimanager::positionplayer)
      .field("sliderHp", &Uimanager::sliderHp)
      .field("imgSlider", &Uimanager::imgSlider)
      .field("btnPlay", &Uimanager::btnPlay)
      .field("setSound", &Uimanager::setSound)
      .field("scoreText", &Uimanager::scoreText);
  t.state("sc", &Uimanager::sc);
  t.op("SetSound", &Uimanager::SetSound)
      .op("OnPlay", &Uimanager::OnPlay)
      .op("OpPlayOnHowPlay", &Uimanager::OpPlayOnHowPlay)
      .op("UpdateScore", &Uimanager::UpdateScore)
      .op("GetPlay", &Uimanager::GetPlay)
      .op("OnLost", &Uimanager::OnLost)
      .op("Replay", &Uimanager::Replay)
      .op("jumpBtn", &Uimanager::jumpBtn)
      .op("sitBtn", &Uimanager::sitBtn);
  // The bar animation as an operation, so tests and the console can drive it.
  t.op("ChanGevalueSlide", &Uimanager::startBarChange);
}

}  // namespace game
