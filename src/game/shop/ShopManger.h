#pragma once
#include <utility>
#include <vector>

#include "engine/data/Fields.h"
#include "engine/render/ui/Text.h"

namespace game {

// The cosmetic shop: four ribbons and four blades bought with the cash total
// and chosen to wear; the archer puts the choices on when it starts.
class ShopManger : public engine::Component {
  QUIVER_COMPONENT(ShopManger)
 public:
  using Object = engine::Handle<engine::SceneObject>;

  std::vector<Object> ribbonBtn;
  std::vector<Object> bladeBtn;
  Object ribbonPanel;
  Object bladePanel;
  std::vector<int> price{0, 0, 0, 0};
  std::vector<Object> ribbonBuy;
  std::vector<Object> bladeBuy;
  std::vector<Object> ribbonSelect;
  std::vector<Object> bladeSelect;

  void start() override;

  void setPrefsifNot();
  void offBuyBtn();
  void ribbonBtnFun();
  void bladeBtnFun();
  void selectBtnRibbon(int val);
  void selectBtnBlade(int val);
  void buyBtnRibbon(int val);
  void buyBtnBlade(int val);

  static void describe(engine::TypeBuilder<ShopManger>& t);

 private:
  void buy(const char* keyPrefix, int val);
  // A purchase the cash does not cover: a short notice, and the cash and the
  // item's price flash red; nothing is charged.
  void refuse(const Object& button, int cost, int cash);
  engine::Routine flashRefused(int epoch);
  void select(const char* key, std::vector<Object>& markers, int val);
  void markWorn(std::vector<Object>& markers, int val);

  static constexpr int kFlashes = 3;
  static constexpr float kFlashSeconds = 0.12f;
  static constexpr engine::Color kRefusedColour{0.93f, 0.16f, 0.16f, 1};
  // The labels flashing and their own colours.
  std::vector<std::pair<engine::Handle<engine::Text>, engine::Color>> flashed_;
  int flashEpoch_ = 0;
};

}  // namespace game
