#pragma once
#include <vector>

#include "engine/data/Fields.h"

namespace game {

// An enemy archer: every 3 s it takes a random aim, turns its bow arm towards
// it while drawing for a second, releases a ballistic arrow and nocks the next.
// One in six carries the kill-all item.
class EnamyShoot : public engine::Component {
  QUIVER_COMPONENT(EnamyShoot)
 public:
  using Object = engine::Handle<engine::SceneObject>;

  Object shield;
  Object archy;
  engine::TemplateRef preab;
  Object parent;
  Object groud;
  std::vector<Object> listachy;
  bool GetShot = false;
  engine::TransformRef tagetkeocung;
  Object cung;
  std::vector<Object> AllBody;
  std::vector<Object> hpEffct;
  engine::TransformRef instantiatePositon;
  bool haveitem = false;
  Object showarchy;
  bool isdie = false;
  int checkdie = 0;
  float currStrength = 0;
  float maxStrength = 0;
  float recoveryRate = 0;

  void start() override;
  void update() override;

  void offShield();
  void onShield();
  // The archer dies: one kill, a ragdoll, its spawn point free again. Only the first call acts.
  void OnDie();
  // Advances the corpse by one stage: falling apart, parts dropping, gone.
  void OndesTroid();
  static float AngleBetweenVector2(engine::Vec2 vec1, engine::Vec2 vec2);

  static void describe(engine::TypeBuilder<EnamyShoot>& t);

 private:
  void ShowArchy();
  void EnbleShot();
  void Shot();
  void GetArchy();
  void RandumPosition();
  engine::Routine Delay();
  void DesTroiGroud();
  engine::Routine DelayDestroid(Object objeck, float time);

  engine::Vec2 posttionlockat{0, 0};
  engine::Vec2 backtaget{0, 0};
  engine::Vec3 positionlast{0, 0, 0};
  engine::Vec3 rotaylast{0, 0, 0};
  float focere = 50;
  float focereposition = 1;
  bool addScore = true;
  int diecheckdestrid = 0;
  int index = 0;
  float speedmoveachy = 0;
};

}  // namespace game
