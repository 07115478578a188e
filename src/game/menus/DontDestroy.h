#pragma once
#include <string>

#include "engine/data/Fields.h"

namespace game {

// Keeps a single analytics object however often its scene loads.
class DontDestroy : public engine::Component {
  QUIVER_COMPONENT(DontDestroy)
 public:
  engine::TemplateRef AnalyticsObj;

  void start() override;
  // Logs the UI object a button event names ("" when none).
  void OnButtonPressed(const std::string& selected);

  static void describe(engine::TypeBuilder<DontDestroy>& t);

 private:
  int Counter = 0;
};

}  // namespace game
