/*
 * Shows a two-tab shop for ribbons and blades and keeps its lasting state in the persistent store:
 * an owned flag per item, a worn index per kind and the cash total. On start the defaults go into
 * the store first, then buttons and markers are drawn from it. A purchase either writes the store
 * or ends in a notice and a flashing routine that shares its list of labels with later refusals; a
 * choice stores the index, then dresses the archer. Owned keys count from 1, while list positions
 * and worn indexes count from 0.
 */
#include "game/shop/ShopManger.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/render/ui/Notice.h"
#include "engine/render/ui/Text.h"
#include "engine/store/PersistentStore.h"
#include "game/GameMath.h"
#include "game/match/GameKeys.h"
#include "game/menus/GameManager.h"
#include "game/player/Controil.h"

namespace game {

namespace {

engine::PersistentStore& store() { return engine::PersistentStore::current(); }

void show(const engine::Handle<engine::SceneObject>& o, bool shown) {
  if (engine::SceneObject* obj = o.get()) obj->setActive(shown);
}

// An index past the end is ignored, so a list with fewer than four entries needs no check by the
// caller.
void showAt(const std::vector<engine::Handle<engine::SceneObject>>& list, size_t i, bool shown) {
  if (i < list.size()) show(list[i], shown);
}

}  // namespace

void ShopManger::start() {
  ribbonBtnFun();
  setPrefsifNot();
  // Comes after the defaults are stored, because item 1 gets its owned flag there and its buy
  // button is hidden by that flag.
  offBuyBtn();
  // The markers show what the store says is worn (a stored index outside them
  // marks the first item, the picture the archer then wears).
  markWorn(ribbonSelect, store().get(keys::RibbonSelected));
  markWorn(bladeSelect, store().get(keys::BladeSelected));
}

// Clears every marker before showing one, so at most one stays lit. The fallback to 0 changes the
// display and leaves the stored index as it is.
void ShopManger::markWorn(std::vector<Object>& markers, int val) {
  if (markers.empty()) return;
  if (val < 0 || val >= static_cast<int>(markers.size())) val = 0;
  for (const Object& m : markers) show(m, false);
  show(markers[static_cast<size_t>(val)], true);
}

void ShopManger::setPrefsifNot() {
  for (const char* prefix : {keys::RibbonBuyedPrefix, keys::BladeBuyedPrefix}) {
    // Item 1 of each kind is written as owned at every start, whatever was stored; items 2 to 4
    // get a 0 just when they have no key, so earlier purchases survive.
    store().set(std::string(prefix) + "1", 1);
    for (int n = 2; n <= 4; ++n) {
      const std::string key = prefix + std::to_string(n);
      if (!store().has(key)) store().set(key, 0);
    }
  }
  if (!store().has(keys::RibbonSelected)) store().set(keys::RibbonSelected, 0);
  if (!store().has(keys::BladeSelected)) store().set(keys::BladeSelected, 0);
}

// Hides buttons and never shows one again. Position 0 reads the key ending in "1".
void ShopManger::offBuyBtn() {
  for (size_t n = 0; n < 4; ++n) {
    if (store().get(keys::RibbonBuyedPrefix + std::to_string(n + 1)) == 1) showAt(ribbonBuy, n, false);
  }
  for (size_t n = 0; n < 4; ++n) {
    if (store().get(keys::BladeBuyedPrefix + std::to_string(n + 1)) == 1) showAt(bladeBuy, n, false);
  }
}

// Of each pair, entry 0 is shown while its own tab is open and entry 1 while the other tab is.
void ShopManger::ribbonBtnFun() {
  showAt(ribbonBtn, 0, true);
  showAt(ribbonBtn, 1, false);
  showAt(bladeBtn, 0, false);
  showAt(bladeBtn, 1, true);
  show(ribbonPanel, true);
  show(bladePanel, false);
}

void ShopManger::bladeBtnFun() {
  showAt(ribbonBtn, 0, false);
  showAt(ribbonBtn, 1, true);
  showAt(bladeBtn, 0, true);
  showAt(bladeBtn, 1, false);
  show(ribbonPanel, false);
  show(bladePanel, true);
}

void ShopManger::select(const char* key, std::vector<Object>& markers, int val) {
  if (val < 0 || val >= static_cast<int>(markers.size())) {
    // Only the shop's own controls call this, with 0 to 3; anything else is left alone.
    engine::Log::warning(std::string("shop: no item ") + std::to_string(val) + " to select for " + key);
    return;
  }
  store().set(key, val);
  markWorn(markers, val);
  // Worn at once: on the menu's archer and in the coming match.
  if (Controil* archer = Controil::instance) archer->wearCosmetics();
}

void ShopManger::selectBtnRibbon(int val) { select(keys::RibbonSelected, ribbonSelect, val); }
void ShopManger::selectBtnBlade(int val) { select(keys::BladeSelected, bladeSelect, val); }

// With 500 in cash and a cost of 300, position 0 sets the key ending in "1" and leaves 200. With
// 200 in cash nothing is written and refuse() runs. A position out of range skips to the refresh
// below.
void ShopManger::buy(const char* keyPrefix, int val) {
  if (val >= 0 && val <= 3 && val < static_cast<int>(price.size())) {
    const int cost = price[static_cast<size_t>(val)];
    const std::string owned = keyPrefix + std::to_string(val + 1);
    const int cash = store().get(keys::TotalCash);
    // What is owned is not paid for again.
    if (store().get(owned) != 1 && cash >= cost) {
      store().set(owned, 1);
      // The cost is widened to 64 bits before its sign is turned, so the negation cannot overflow.
      store().set(keys::TotalCash, saturatedSum(cash, -static_cast<int64_t>(cost)));
    } else if (store().get(owned) != 1) {
      // One side is made a std::string so that the texts are compared and not the two pointers.
      const std::vector<Object>& buttons = keyPrefix == std::string(keys::RibbonBuyedPrefix) ? ribbonBuy : bladeBuy;
      refuse(static_cast<size_t>(val) < buttons.size() ? buttons[static_cast<size_t>(val)] : Object(), cost, cash);
    }
  }
  if (GameManager* menus = GameManager::instance)
    if (engine::Text* label = menus->totalCash.get()) label->setText(std::to_string(store().get(keys::TotalCash)));
  offBuyBtn();
}

void ShopManger::refuse(const Object& button, int cost, int cash) {
  engine::showNotice(engine(), "Not enough cash: " + std::to_string(cost) + " needed, you have " +
                                   std::to_string(cash));
  // The labels a flash still runs on get their own colour back before the next one.
  ++flashEpoch_;
  // Must run before take() below reads the colours: a label caught in its red phase would
  // otherwise have red recorded as its own colour.
  for (auto& [label, colour] : flashed_)
    if (engine::Text* t = label.get()) t->setColor(colour);
  flashed_.clear();
  auto take = [&](engine::Text* t) {
    if (t) flashed_.emplace_back(engine::Handle<engine::Text>(t), t->color());
  };
  if (GameManager* menus = GameManager::instance) take(menus->totalCash.get());
  if (engine::SceneObject* b = button.get())
    for (engine::SceneObject* child : b->children()) take(child->getComponent<engine::Text>());
  startRoutine(flashRefused(flashEpoch_));
}

// Six steps of 0.12 s: even steps paint red, odd ones the own colour. A newer refusal raises
// flashEpoch_, and the older routine then ends at its next check.
engine::Routine ShopManger::flashRefused(int epoch) {
  // Unscaled: the shop may be open while time stands still.
  for (int i = 0; i < kFlashes * 2; ++i) {
    if (epoch != flashEpoch_) co_return;
    for (auto& [label, colour] : flashed_)
      if (engine::Text* t = label.get()) t->setColor(i % 2 == 0 ? kRefusedColour : colour);
    co_await engine::waitUnscaled(kFlashSeconds);
  }
  // Checked again after the last wait, since flashed_ may by now belong to a newer refusal, whose
  // list the clear() below would empty.
  if (epoch != flashEpoch_) co_return;
  for (auto& [label, colour] : flashed_)
    if (engine::Text* t = label.get()) t->setColor(colour);
  flashed_.clear();
}

void ShopManger::buyBtnRibbon(int val) { buy(keys::RibbonBuyedPrefix, val); }
void ShopManger::buyBtnBlade(int val) { buy(keys::BladeBuyedPrefix, val); }

void ShopManger::describe(engine::TypeBuilder<ShopManger>& t) {
  t.field("ribbonBtn", &ShopManger::ribbonBtn)
      .field("bladeBtn", &ShopManger::bladeBtn)
      .field("ribbonPanel", &ShopManger::ribbonPanel)
      .field("bladePanel", &ShopManger::bladePanel)
      .field("price", &ShopManger::price).range(0, 1000000)
      .field("ribbonBuy", &ShopManger::ribbonBuy)
      .field("bladeBuy", &ShopManger::bladeBuy)
      .field("ribbonSelect", &ShopManger::ribbonSelect)
      .field("bladeSelect", &ShopManger::bladeSelect);
  t.op("setPrefsifNot", &ShopManger::setPrefsifNot)
      .op("offBuyBtn", &ShopManger::offBuyBtn)
      .op("ribbonBtnFun", &ShopManger::ribbonBtnFun)
      .op("bladeBtnFun", &ShopManger::bladeBtnFun)
      .op("selectBtnRibbon", &ShopManger::selectBtnRibbon)
      .op("selectBtnBlade", &ShopManger::selectBtnBlade)
      .op("buyBtnRibbon", &ShopManger::buyBtnRibbon)
      .op("buyBtnBlade", &ShopManger::buyBtnBlade);
  // Four entries match the positions 0 to 3 that buy() accepts.
  t.check([](ShopManger& s) {
    return s.price.size() == 4 ? std::string() : "price needs 4 entries, one for each item position";
  });
}

}  // namespace game
