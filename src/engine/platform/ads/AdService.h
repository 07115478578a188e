#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Handle.h"
#include "engine/platform/ads/AdCard.h"

namespace engine {

// The "ads.*" settings, read afresh whenever a load or a card starts so that
// --set and Settings::set take effect at once.
struct AdSettings {
  float fill = 1;                     // share of loads that fill: 0 nothing ever loads, 1 all do
  float loadSeconds = 1;              // from a load's start to its outcome (unscaled)
  float interstitialCloseSeconds = 0.5f;  // until an interstitial's close control shows
  float videoSeconds = 5;             // a video's length
  float skipAfterSeconds = 2;         // until a video's skip control shows
  static AdSettings read();
};

// One ad being fetched or ready to show. Loads run on unscaled time and end no
// earlier than the frame after they started.
struct AdLoad {
  enum class State { Empty, Loading, Loaded };
  State state = State::Empty;
  double endsAt = 0;
  uint64_t readyFrame = 0;

  bool empty() const { return state == State::Empty; }
  bool loading() const { return state == State::Loading; }
  bool loaded() const { return state == State::Loaded; }
};

// What the three stand-in services share: loads decided by the fill share, the
// full-screen card built under the service's own object, and the record of
// every request and outcome (Platform::recordAd, shown in the state dump).
class AdService : public Component {
 public:
  // The name the records carry ("LocationInterstitial", ...).
  virtual const char* serviceName() const = 0;
  // The card of this service (built on its first show; inactive while hidden).
  const AdCard& card() const { return card_; }
  bool showing() const { return card_.visible(); }
  int loadsStarted() const { return loadsStarted_; }

  // Presses the card's close or skip control from code, as a click would: only
  // while that control is showing (bindable, for input scripts and tools).
  void CloseAd();
  void SkipAd();

 protected:
  void record(const std::string& operation, const std::string& where, const std::string& outcome) const;
  // Starts fetching into `load` (ignored unless it is empty).
  void beginLoad(AdLoad& load);
  // Starts a load the service asks for itself (at start, after a close), if
  // `load` is empty.
  void loadAhead(AdLoad& load);
  // Ends a load whose time is up and records whether an ad came back.
  void finishLoad(AdLoad& load, const std::string& where);

  // The instance in `slot`, unless it is gone or being destroyed.
  template <class T>
  static T* servingIn(const Handle<T>& slot) {
    T* s = slot.get();
    return s && !s->object().isDestroyed() ? s : nullptr;
  }
  // The serving instance, or a new one on a top-level object named after the
  // type (while a build is open its creation call waits, so it is put in the
  // slot here).
  template <class T>
  static T& serveOrMake(Handle<T>& slot);

  // Keeps the service's object across scene loads (when it is a root object)
  // and claims the one-per-process slot; a second instance destroys its own
  // object at once. Returns false for such a duplicate.
  template <class T>
  bool claimSlot(Handle<T>& slot, T* self) {
    T* existing = slot.get();
    if (existing && existing != self && !existing->object().isDestroyed()) {
      dropDuplicate(existing->object());
      return false;
    }
    slot = Handle<T>(self);
    keepObject();
    return true;
  }

  // A video that `pays` (someone takes its result) says so on its card.
  void showCard(AdCard::Kind kind, bool pays = false);
  void tickCard() { card_.tick(); }
  // Services going away take their card with them.
  void onDestroy() override { card_.discard(); }
  // The card's close or skip control was pressed (the card is hidden already).
  virtual void cardEnded(AdCard::Ending ending) = 0;

  bool duplicate_ = false;

 private:
  void dropDuplicate(SceneObject& existing);
  void keepObject();

  AdCard card_;
  int loadsStarted_ = 0;
  int loadsEnded_ = 0;
};

template <class T>
T& AdService::serveOrMake(Handle<T>& slot) {
  if (T* s = servingIn(slot)) return *s;
  SceneObject* o = Engine::current().createObject(T::kTypeName);
  T* s = o->template addComponent<T>();
  if (!servingIn(slot)) slot = Handle<T>(s);
  return *s;
}

}  // namespace engine
