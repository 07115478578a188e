#include <gtest/gtest.h>

#include "GameFixture.h"
#include "engine/render/ui/Text.h"
#include "engine/store/PersistentStore.h"
#include "game/menus/GameManager.h"
#include "game/shop/ShopManger.h"

using namespace engine;
using game::GameManager;
using game::ShopManger;

namespace {

class Shop : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startMatch());
    GameManager::instance->shopBtn();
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
    EXPECT_TRUE(store().has(key)) << key;
    EXPECT_EQ(store().get(key), 0) << key;
  }
  EXPECT_EQ(store().get("RibbonSelected"), 0);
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
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(shop->ribbonSelect[i]->activeSelf(), i == 2) << i;
  shop->bladeBtnFun();
  EXPECT_TRUE(shop->bladePanel->activeSelf());
  EXPECT_FALSE(shop->ribbonPanel->activeSelf());
}

}  // namespace
