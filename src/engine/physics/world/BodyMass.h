#pragma once

namespace engine::physics {

struct BodyRec;

// Gives a dynamic body its mass data. The mass is the component's own number;
// the shapes give the centre and the rotational inertia, scaled to that mass:
// solid polygons count first, then trigger polygons, then edges as thin rods.
void applyMass(BodyRec& rec);

}  // namespace engine::physics
