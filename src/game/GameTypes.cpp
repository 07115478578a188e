/*
 * Adds the game's types to the engine's one type registry, with one add() for each type. Nothing
 * is added on its own when the program loads: the types are in the registry only after
 * registerGameTypes() has run. Each class is named as a template argument, so a new type needs
 * both its header above and a line in the function.
 */
#include "game/GameTypes.h"

#include "engine/data/Fields.h"
#include "game/ads/AdsAtStart.h"
#include "game/ads/RewardVideo.h"
#include "game/enemies/AcheyControillEnamy.h"
#include "game/enemies/BallLauncher.h"
#include "game/enemies/EnamyHandCheck.h"
#include "game/enemies/EnamyShoot.h"
#include "game/enemies/EnamyrunAcyack.h"
#include "game/enemies/Enmayrun.h"
#include "game/enemies/ManagerEnamy.h"
#include "game/items/FlyflowSin.h"
#include "game/items/Manageritem.h"
#include "game/items/PaticalHp.h"
#include "game/items/Paticcalldieall.h"
#include "game/items/ShieldAdjustment.h"
#include "game/FieldExit.h"
#include "game/FieldLimits.h"
#include "game/match/Uimanager.h"
#include "game/menus/DontDestroy.h"
#include "game/menus/GameManager.h"
#include "game/menus/KeyControls.h"
#include "game/menus/loadMenu.h"
#include "game/player/AchyCollision.h"
#include "game/player/Arrow.h"
#include "game/player/Canhcung.h"
#include "game/player/CheckHandEnamy.h"
#include "game/player/AimGuide.h"
#include "game/player/HurtFeedback.h"
#include "game/player/Controil.h"
#include "game/player/Player.h"
#include "game/shop/ShopManger.h"
#include "game/sound/SoundManager.h"
#include "game/tools/Cmh.h"

namespace game {

void registerGameTypes() {
  // Held by reference, so each add() reaches the shared registry.
  engine::TypeRegistry& r = engine::TypeRegistry::instance();
  r.add<Uimanager>();
  r.add<SoundManager>();
  r.add<Arrow>();
  r.add<AchyCollision>();
  r.add<Canhcung>();
  r.add<Player>();
  r.add<CheckHandEnamy>();
  r.add<Controil>();
  r.add<AimGuide>();
  r.add<HurtFeedback>();
  r.add<BallLauncher>();
  r.add<AcheyControillEnamy>();
  r.add<EnamyHandCheck>();
  r.add<EnamyShoot>();
  r.add<Enmayrun>();
  r.add<EnamyrunAcyack>();
  r.add<ManagerEnamy>();
  r.add<Cmh>();
  r.add<loadMenu>();
  r.add<GameManager>();
  r.add<KeyControls>();
  r.add<ShopManger>();
  r.add<DontDestroy>();
  r.add<RewardVideo>();
  r.add<AdsAtStart>();
  r.add<FlyflowSin>();
  r.add<Manageritem>();
  r.add<PaticalHp>();
  r.add<Paticcalldieall>();
  r.add<ShieldAdjustment>();
  // Its describe() lists four fields: the three edges and fallLayer.
  r.add<FieldLimits>();
  // Describes no fields but is added like the rest; its checkedPose_ stays private and starts at
  // 0.
  r.add<FieldExit>();
}

}  // namespace game
