#pragma once
#include "engine/core/Handle.h"
#include "engine/core/Random.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"

namespace engine {
class Rigidbody2D;
}

namespace game {

// A part struck by an arrow is thrown at the next frame: a part with a body
// gets (vt.x, vt.y * vt.y / 3), upward or level whatever the arrow's way;
// one without gets a falling body at (1, 1) and loses its box collider.
engine::Routine knockBack(engine::Handle<engine::SceneObject> ob, engine::Vec2 vt);

// A fling at death: a force drawn from [fx.x, fx.y] and [fy.x, fy.y] at a world
// point within `pointRange` of the origin on each axis, drawn in that order.
void pushAtRandomPoint(engine::Rigidbody2D& body, engine::Random& random, engine::Vec2 fx, engine::Vec2 fy,
                       float pointRange);

}  // namespace game
