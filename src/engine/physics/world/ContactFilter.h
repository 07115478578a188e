#pragma once
#include <box2d/b2_fixture.h>
#include <box2d/b2_world_callbacks.h>

#include <cstdint>

class b2Fixture;

namespace engine::physics {

// The bit of a fixture's filter category that marks a collider with
// kinematicContacts off. No other filter data is used.
constexpr uint16_t kNoKinematicContacts = 0x0002;

// The filter data of a collider's fixtures.
b2Filter filterFor(bool kinematicContacts);

// Which pairs of fixtures Box2D makes contacts for: all but a solid pair
// between a kinematic and a dynamic body where either collider has
// kinematicContacts off. Box2D asks when a pair's bounds first meet, after a
// body changes its type and after Refilter (called whenever a fixture becomes
// or stops being a sensor), so a trigger still meets everything.
class ContactFilter : public b2ContactFilter {
 public:
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override { return pairs(a, b); }
  // The rule itself, for those who ask outside Box2D (waking what a moved
  // part overlaps).
  static bool pairs(b2Fixture* a, b2Fixture* b);
};

}  // namespace engine::physics
