#pragma once
#include "engine/data/Fields.h"

namespace game {

// A pickup flying a swaying path across the field: the HP pickup (hidden
// until the item manager sends it) or a kill-all pickup. Shot, it releases
// its HP particles or breaks up.
class FlyflowSin : public engine::Component {
  QUIVER_COMPONENT(FlyflowSin)
 public:
  engine::TemplateRef hpPaticcal;
  float MoveSpeed = 5;
  float TimeDeath = 10;
  float frequency = 20;
  float magnitude = 0.5f;
  engine::Handle<engine::SceneObject> TypeLoaiDan;
  engine::Vec3 ptvate{0, 0, 0};
  engine::Handle<engine::SceneObject> showpaticcalaa;

  void awake() override;
  void start() override;
  void update() override;
  void onEnable() override {}
  void onTriggerEnter2D(engine::Collider2D&) override {}

  void OnEnableHp();
  void OnEnablePaticcal();
  void OnDestroyOb();

  static void describe(engine::TypeBuilder<FlyflowSin>& t);

 private:
  engine::Vec3 axis{0, 0, 0};
  engine::Vec3 pos{0, 0, 0};
  int xx = 0;
};

}  // namespace game
