#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

namespace engine {

Component::~Component() = default;

namespace detail {
void registerComponentType(ComponentType& type, const std::type_info& actual) {
  static uint32_t count = 0;
  if (type.index == 0) type.index = ++count;
  // A subclass without a type declaration of its own reports its base's id:
  // casts of that id then ask the run-time type information every time.
  if (!type.shared && *type.info != actual) type.shared = true;
}
}  // namespace detail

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
