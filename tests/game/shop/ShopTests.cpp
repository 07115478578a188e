/*
 * Works the shop in two ways: one fixture calls its methods directly during a match, the other
 * clicks through the main menu as a player would. Both check that the saved values agree with what
 * is shown: buttons, markers, the cash label and the archer's sprites. Items count from 0 in
 * method arguments and in the Selected keys, but from 1 in the Buyed keys and scene paths, so
 * index 2 is RibbonBuyed3 and Item3. The clicking tests fill the store before open(), so that the
 * scene loads with those values.
 */
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "engine/render/ui/Text.h"
#include "engine/store/PersistentStore.h"
#include "engine/render/SpriteRenderer.h"
#include "game/menus/GameManager.h"
#include "game/player/Controil.h"
#include "game/shop/ShopManger.h"

using namespace engine;
using game::Controil;
using game::GameManager;
using game::ShopManger;

namespace {

class Shop : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startMatch());
    GameManager::instance->shopBtn();
    // A frame passes with the panel open before the tests look at what the shop has stored and
    // shown.
    step();
    shop = GameManager::instance->shopPanel->getComponent<ShopManger>();
    ASSERT_NE(shop, nullptr);
  }
  PersistentStore& store() { return PersistentStore::current(); }
  ShopManger* shop = nullptr;
};

TEST_F(Shop, TheFirstOpeningOwnsTheFirstItemsAndSelectsThem) {
  for (const char* key : {"RibbonBuyed1", "BladeBuyed1"}) EXPECT_EQ(store().get(key), 1) << key;
  for (const char* key : {"RibbonBuyed2", "RibbonBuyed4", "BladeBuyed3"}) {
    // Tells a 0 that was written from a key that is absent.
    EXPECT_TRUE(store().has(key)) << key;
    EXPECT_EQ(store().get(key), 0) << key;
  }
  EXPECT_EQ(store().get("RibbonSelected"), 0);
  // An owned item has no buy button; index 1, not owned, keeps its own.
  EXPECT_FALSE(shop->ribbonBuy[0]->activeSelf());
  EXPECT_FALSE(shop->bladeBuy[0]->activeSelf());
  EXPECT_TRUE(shop->ribbonBuy[1]->activeSelf());
  EXPECT_TRUE(shop->ribbonPanel->activeSelf()) << "the ribbon tab opens first";
}

TEST_F(Shop, BuyingNeedsTheWholePriceAndLeavesTheRest) {
  struct Case {
    int cash, position;
    bool bought;
    int left;
  } cases[] = {{49, 3, false, 49}, {50, 3, true, 0}, {40, 2, true, 15}};  // prices 0, 10, 25, 50
  // The store carries over from case to case, so the refusal must come before the purchase of the
  // same blade: 49 does not cover 50, then exactly 50 does and leaves 0. Position 2 costs 25, so
  // 40 leaves 15.
  for (const Case& c : cases) {
    store().set("TotalCash", c.cash);
    shop->buyBtnBlade(c.position);
    const std::string key = "BladeBuyed" + std::to_string(c.position + 1);
    EXPECT_EQ(store().get(key), c.bought ? 1 : 0) << key;
    EXPECT_EQ(store().get("TotalCash"), c.left);
    EXPECT_EQ(shop->bladeBuy[static_cast<size_t>(c.position)]->activeSelf(), !c.bought);
    EXPECT_EQ(GameManager::instance->totalCash->text(), std::to_string(c.left)) << "the cash label follows";
  }
}

TEST_F(Shop, SelectingWearsOneItemOfAKind) {
  shop->selectBtnRibbon(2);
  EXPECT_EQ(store().get("RibbonSelected"), 2);
  // Checking all four also shows that the marker of the item worn before went out.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(shop->ribbonSelect[i]->activeSelf(), i == 2) << i;
  shop->bladeBtnFun();
  EXPECT_TRUE(shop->bladePanel->activeSelf());
  EXPECT_FALSE(shop->ribbonPanel->activeSelf());
}

// The shop opened from the main menu with the player's clicks.
class ShopClicks : public testing_support::GameFixture {
 protected:
  // Stored ahead of open(), so the scene already finds it when it loads.
  void SetUp() override { store().set("Howplay", 1); }
  void open() {
    ASSERT_EQ(loadScene("scene1"), "");
    step(3);  // the first match's archer is in place
    click("HUD/Menu/MenuButtons/Shop");
    shop = find("HUD/ShopPanel")->getComponent<ShopManger>();
    ASSERT_NE(shop, nullptr);
  }
  // Entry 0 is Item1. The marker's own flag is read, whether or not its page is the one on show.
  std::vector<bool> markers(const char* page) {
    std::vector<bool> out;
    for (int i = 1; i <= 4; ++i)
      out.push_back(find(std::string("HUD/ShopPanel/Card/") + page + "/Item" + std::to_string(i) + "/Selected")
                        ->activeSelf());
    return out;
  }
  std::string worn(SceneObject* part) {
    auto* r = part ? part->getComponent<SpriteRenderer>() : nullptr;
    // A missing part or renderer gives an empty name, so the comparison fails instead of the test
    // crashing.
    return r ? r->sprite().name : "";
  }
  PersistentStore& store() { return PersistentStore::current(); }
  ShopManger* shop = nullptr;
};

TEST_F(ShopClicks, AnOwnedItemIsNotPaidForAgain) {
  store().set("TotalCash", 100);
  open();
  click("HUD/ShopPanel/Card/RibbonPage/Item3/Buy");
  // 100 less the price of 25.
  EXPECT_EQ(store().get("TotalCash"), 75);
  EXPECT_FALSE(find("HUD/ShopPanel/Card/RibbonPage/Item3/Buy")->activeSelf());
  // Index 2 is the Item3 just bought. A second charge would leave 50.
  shop->buyBtnRibbon(2);  // from the console: the button is gone
  EXPECT_EQ(store().get("TotalCash"), 75);
  EXPECT_EQ(GameManager::instance->totalCash->text(), "75");
}

TEST_F(ShopClicks, APurchaseTheCashDoesNotCoverFlashesAndSaysSoButChargesNothing) {
  store().set("TotalCash", 5);
  open();
  const std::string buy = "HUD/ShopPanel/Card/RibbonPage/Item3/Buy";
  Text* cash = GameManager::instance->totalCash.get();
  Text* price = find(buy + "/Label")->getComponent<Text>();
  // Taken before the click, as the colours the flash must return to.
  const Color cashColour = cash->color(), priceColour = price->color();
  click(buy);
  EXPECT_EQ(store().get("TotalCash"), 5);
  EXPECT_EQ(store().get("RibbonBuyed3"), 0);
  EXPECT_TRUE(find(buy)->activeSelf()) << "still for sale";
  EXPECT_EQ(cash->text(), "5");
  SceneObject* notice = engine().findByPath("Notice/Box/Text");
  ASSERT_NE(notice, nullptr);
  // Only the start of the notice is compared; the rest of its wording is free to change.
  EXPECT_EQ(notice->getComponent<Text>()->text().rfind("Not enough cash", 0), 0u) << notice->getComponent<Text>()->text();
  EXPECT_NE(cash->color(), cashColour) << "the cash flashes";
  EXPECT_NE(price->color(), priceColour) << "and so does the price";
  stepSeconds(1);
  EXPECT_EQ(cash->color(), cashColour) << "then both are as before";
  EXPECT_EQ(price->color(), priceColour);
  // Four seconds after the click in all: the colours are back within the first, the notice may
  // stay longer.
  stepSeconds(3);
  EXPECT_EQ(engine().findByPath("Notice"), nullptr) << "the notice goes by itself";

  // Enough cash: no notice, no flash.
  ASSERT_TRUE(closeAds()) << "the start video, up over the menu by now";
  store().set("TotalCash", 100);
  // The same button now succeeds, which shows that the refusal left the item buyable. The cash
  // label must keep its plain colour this time.
  click(buy);
  EXPECT_EQ(store().get("TotalCash"), 75);
  EXPECT_EQ(engine().findByPath("Notice"), nullptr);
  EXPECT_EQ(cash->color(), cashColour);
}

TEST_F(ShopClicks, TheMarkersShowWhatTheStoreSaysIsWorn) {
  // RibbonBuyed3 and RibbonSelected 2 mean the same item, as do BladeBuyed4 and BladeSelected 3.
  // Hence the third and the fourth marker below.
  store().set("RibbonBuyed3", 1);
  store().set("RibbonSelected", 2);
  store().set("BladeBuyed4", 1);
  store().set("BladeSelected", 3);
  open();
  EXPECT_EQ(markers("RibbonPage"), (std::vector<bool>{false, false, true, false}));
  click("HUD/ShopPanel/Card/BladeTabOff");
  EXPECT_EQ(markers("BladePage"), (std::vector<bool>{false, false, false, true}));
}

TEST_F(ShopClicks, WhatIsWornShowsAtOnceOnTheMenuArcherAndInTheFirstMatch) {
  store().set("SelectPlayer", 1);
  store().set("RibbonBuyed2", 1);
  store().set("BladeBuyed3", 1);
  open();
  click("HUD/ShopPanel/Card/RibbonPage/Item2/Wear");
  click("HUD/ShopPanel/Card/BladeTabOff");
  click("HUD/ShopPanel/Card/BladePage/Item3/Wear");
  ASSERT_NE(Controil::instance, nullptr);
  // Sprite names count from 0 like the indexes: Item2 wears head1 and Item3 wears blade2.
  EXPECT_EQ(worn(Controil::instance->AllBody[0].get()), "head1") << "on the menu's archer";
  EXPECT_EQ(worn(Controil::instance->bladeObject.get()), "blade2");
  click("HUD/ShopPanel/Card/Back");
  click("HUD/Menu/btnStart");
  stepSeconds(0.5f);
  // The archer is looked up again through the instance, not kept from the menu, as starting the
  // match may put another in its place.
  EXPECT_EQ(worn(Controil::instance->AllBody[0].get()), "head1") << "in the first match";
  EXPECT_EQ(worn(Controil::instance->bladeObject.get()), "blade2");
}

}  // namespace
