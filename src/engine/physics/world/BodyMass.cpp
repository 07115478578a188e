/*
 * Sums mass, moment and inertia over a body's fixtures at density 1 and hands Box2D the result
 * rescaled to the component's mass; the first group of shapes with a positive total is the one
 * that counts.
 */
#include "engine/physics/world/BodyMass.h"

#include <box2d/box2d.h>

#include <utility>

#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/world/Records.h"

namespace engine::physics {

void applyMass(BodyRec& rec) {
  rec.massDirty = false;
  rec.appliedMass = rec.comp->mass;
  if (rec.body->GetType() != b2_dynamicBody) return;
  const float mass = rec.comp->mass > 0 ? rec.comp->mass : 1.0f;
  auto gather = [&](bool sensors, bool edges, float& m, b2Vec2& moment, float& inertia) {
    m = 0;
    moment.SetZero();
    inertia = 0;
    for (b2Fixture* f = rec.body->GetFixtureList(); f; f = f->GetNext()) {
      if (f->IsSensor() != sensors) continue;
      if (!edges && f->GetType() == b2Shape::e_polygon) {
        b2MassData md;
        f->GetShape()->ComputeMass(&md, 1.0f);
        m += md.mass;
        moment += md.mass * md.center;
        inertia += md.I;
      } else if (edges && f->GetType() == b2Shape::e_edge) {
        auto* e = static_cast<b2EdgeShape*>(f->GetShape());
        const float len = (e->m_vertex2 - e->m_vertex1).Length();
        const b2Vec2 mid = 0.5f * (e->m_vertex1 + e->m_vertex2);
        m += len;
        moment += len * mid;
        // Thin rod about the body's origin: from (0,0) to (2,0) this adds 8/12 + 2·1 = 2.67.
        inertia += len * len * len / 12.0f + len * b2Dot(mid, mid);
      }
    }
  };
  float m = 0, inertia = 0;
  b2Vec2 moment;
  const std::pair<bool, bool> passes[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (auto [sensors, edges] : passes) {
    gather(sensors, edges, m, moment, inertia);
    if (m > 0) break;
  }
  b2MassData md;
  md.mass = mass;
  md.center.SetZero();
  // Stays zero when no shape counts; Box2D then lets no torque turn the body.
  md.I = 0;
  if (m > 0) {
    const b2Vec2 centre = (1.0f / m) * moment;
    // Box2D takes inertia about the body's origin, so the offset's share comes off before scaling
    // and returns with the real mass. A 2×2 box at (3,0) sums to m 4 and inertia 38.67; for mass 2
    // that gives 1.33 + 18 = 19.33.
    const float aboutCentre = inertia - m * b2Dot(centre, centre);
    md.center = centre;
    md.I = aboutCentre * (mass / m) + mass * b2Dot(centre, centre);
  }
  rec.body->SetMassData(&md);
}

}  // namespace engine::physics
