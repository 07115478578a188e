#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

namespace engine {

Component::~Component() = default;

Engine& Component::engine() const { return object_->engine(); }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (object_ && !removed_) object_->engine().refreshSubtree(*object_);
}

void Component::invoke(std::string name, float delaySeconds, std::function<void()> fn) {
  engine().invoke(*this, std::move(name), delaySeconds, std::move(fn));
}
void Component::cancelInvoke(std::string_view name) { engine().cancelInvoke(*this, name); }
void Component::cancelInvoke() { engine().cancelInvoke(*this); }
bool Component::isInvoking(std::string_view name) const { return engine().isInvoking(*this, name); }
void Component::startRoutine(Routine routine) { engine().startRoutine(*this, std::move(routine)); }
void Component::stopAllRoutines() { engine().stopRoutines(*this); }

}  // namespace engine
