/*
 * Registers the physics component types by which scene data can name them, and a "gravity" scene
 * setting that goes to the physics system.
 */
#include "engine/data/Fields.h"
#include "engine/data/Loader.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/FreeFallBody.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {

void registerPhysicsTypes(TypeRegistry& r) {
  r.add<Rigidbody2D>();
  r.add<BoxCollider2D>();
  r.add<EdgeCollider2D>();
  r.add<HingeJoint2D>();
  r.add<FreeFallBody>();
  // The world's 2D gravity is scene data: {"gravity": [x, y]}.
  registerSceneSetting("gravity", [](Engine& engine, const Json& value) -> std::string {
    // Checked before the reads below: [0, -9.8] passes, while [0] or ["0", 1] returns the message.
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
      return "expected [x, y]";
    // A scene that sets gravity thereby gets a physics system.
    PhysicsSystem::of(engine).setGravity({value[0].get<float>(), value[1].get<float>()});
    return {};
  });
}

}  // namespace engine
