#pragma once
#include <vector>

#include "engine/core/Singleton.h"
#include "engine/data/Fields.h"

namespace game {

// The pickups and the arrow volley: relaunches the HP pickup while the hurt
// archer lives, drops kill-all pickups, runs the 40-arrow volley.
class Manageritem : public engine::Component {
  QUIVER_COMPONENT(Manageritem)
 public:
  static inline engine::Singleton<Manageritem> instance;

  engine::Handle<engine::SceneObject> Hp;
  engine::TemplateRef killall;
  engine::TemplateRef archy;
  engine::TransformRef p1;
  engine::TransformRef p2;
  engine::TemplateRef achybow;
  std::vector<engine::Handle<engine::SceneObject>> archylist;

  void start() override;
  void onDestroy() override;

  void CheckHp(engine::Vec2 p);
  void ShowItemKillAll(engine::Vec2 pos);
  // The volley as a timed sequence, for the caller to start on this component.
  engine::Routine ItemArchy();
  engine::SceneObject* GetAchy();
  // Starts a volley here (the console's and tests' way in).
  void startVolley() { startRoutine(ItemArchy()); }

  static void describe(engine::TypeBuilder<Manageritem>& t);

 private:
  void MakeArchy();
  int index = 0;
};

}  // namespace game
