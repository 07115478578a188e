#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Singleton.h"
#include "engine/data/Fields.h"
#include "engine/render/Sprite.h"

namespace game {

// The player's archer: aiming by press, drag back and release, the bow's draw,
// the shot and nocking the next arrow.
class Controil : public engine::Component {
  QUIVER_COMPONENT(Controil)
 public:
  using Object = engine::Handle<engine::SceneObject>;

  static inline engine::Singleton<Controil> instance;

  engine::TransformRef taget;
  engine::TransformRef parent;
  engine::TransformRef parenachy;
  Object arrchy;
  engine::TemplateRef arrchypreabfab;
  float speed = 0;
  Object playerMain;
  bool bladePlayerBool = false;
  std::vector<engine::AssetRef<engine::Sprite>> headSprite;
  std::vector<engine::AssetRef<engine::Sprite>> bladeSprite;
  Object bladeObject;
  std::vector<Object> diePart;
  std::vector<Object> Listarrchy;
  std::vector<Object> AllBody;
  Object cung;
  bool isdie = false;
  int checkDie = 100;
  engine::TransformRef PointCheck;
  engine::TransformRef ob;

  void start() override;
  void update() override;
  void onDestroy() override;

  void Shot();
  void SetArChed();
  // The archer dies (once): a ragdoll, the match's kills added to the cash, game over.
  void OnDie();
  void jumpBtn();
  void sitBtn();
  void idle();
  // Signed angle in degrees (-180, 180] of the direction from vec1 to vec2; 0 for no direction.
  static float AngleBetweenVector2(engine::Vec2 vec1, engine::Vec2 vec2);
  // The aiming area: the screen but its right-hand sixth.
  static bool inAimingArea(engine::Vec2 pixel, int width, int height);

  // Puts on the ribbon and (blade character) the blade the store says are worn.
  void wearCosmetics();

  static void describe(engine::TypeBuilder<Controil>& t);

 private:
  void GetNewArrchy();
  void WaitResponce();
  void aim();
  // Shows the aim guide's arc while drawing (and the shot's in its frame).
  void updateGuide();

  engine::Vec3 rotay{0, 0, 0};
  engine::Vec3 position{0, 0, 0};
  float focere = 50;
  float focereposition = 1;
  engine::Vec2 pointst{0, 0};
  bool getdown = false;  // a press drew the bow and is still held
  bool playing_ = false;  // isPlay was true in this archer's last frame tick
  engine::Vec3 pos{0, 0, 0};
  uint64_t shotFrame_ = UINT64_MAX;
  engine::Vec3 shotFrom_{0, 0, 0};
  engine::Vec2 shotVelocity_{0, 0};
};

}  // namespace game
