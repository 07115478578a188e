/*
 * Creates the analytics object at start unless one carrying the analytics tag is found, so the
 * template must itself have that tag for a later start to leave the existing object alone.
 */
#include "game/menus/DontDestroy.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Loader.h"
#include "game/match/GameKeys.h"

namespace game {

void DontDestroy::start() {
  if (engine().findWithTag(tags::analytics)) {
    engine::Log::info("AlreadyGenerated ::::::::");
    return;
  }
  engine::instantiate(AnalyticsObj);
}

void DontDestroy::OnButtonPressed(const std::string& selected) {
  engine::Log::info("btn :::::::::::: " + selected);
}

void DontDestroy::describe(engine::TypeBuilder<DontDestroy>& t) {
  t.field("AnalyticsObj", &DontDestroy::AnalyticsObj);
  t.state("Counter", &DontDestroy::Counter);
}

}  // namespace game
