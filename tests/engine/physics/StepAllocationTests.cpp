// A steady physics step allocates nothing: bodies resting and falling, a
// hinge, an edge, a kinematic sweeper passing through parts, a fast dart
// swept through a thin trigger, and the contact events they make. This program
// counts every operator new (bench/AllocCounter.cpp replaces them).
#include <gtest/gtest.h>

#include "AllocCounter.h"
#include "PhysicsFixture.h"

namespace physics_test {
namespace {

// Counts the contact events it hears without allocating.
class Tally : public Component {
  QUIVER_COMPONENT(Tally)

 public:
  int enters = 0, exits = 0, collisions = 0;
  void onTriggerEnter2D(Collider2D&) override { ++enters; }
  void onTriggerExit2D(Collider2D&) override { ++exits; }
  void onCollisionEnter2D(Collider2D&) override { ++collisions; }
};

class StepAllocations : public PhysicsFixture {};

TEST_F(StepAllocations, ASteadyStepAllocatesNothing) {
  physics->setGravity({0, -10});
  part("Ground", {0, -1}, {30, 1}, Kind::Static);
  SceneObject* ramp = object("Ramp", {-6, 0});
  ramp->addComponent<EdgeCollider2D>()->points = {{-1, 1}, {0, 0}, {1, 0}};
  SceneObject* a = part("CrateA", {-2, 0}, {0.8f, 0.8f}, Kind::Dynamic);
  SceneObject* b = part("CrateB", {-1, 0}, {0.8f, 0.8f}, Kind::Dynamic);
  auto* hinge = b->addComponent<HingeJoint2D>();
  hinge->connectedBody = a->getComponent<Rigidbody2D>();
  hinge->anchor = {-0.5f, 0};
  part("CrateC", {2, 0}, {0.8f, 0.8f}, Kind::Dynamic);
  SceneObject* faller = part("Faller", {4, 30}, {0.5f, 0.5f}, Kind::Dynamic);

  SceneObject* sweeper = part("Sweeper", {-8, 0}, {0.3f, 3}, Kind::Kinematic, true);
  Rigidbody2D* sweeperBody = sweeper->getComponent<Rigidbody2D>();
  sweeperBody->setVelocity({6, 0});
  Tally* sweeps = sweeper->addComponent<Tally>();
  SceneObject* post = part("Post", {6, 5}, {0.1f, 2}, Kind::Static, true);
  Tally* postHits = post->addComponent<Tally>();
  SceneObject* dart = part("Dart", {-10, 5}, {0.2f, 0.05f}, Kind::Dynamic, true);
  Rigidbody2D* dartBody = dart->getComponent<Rigidbody2D>();
  dartBody->setGravityScale(0);
  events.clear();
  engine().forEachObject([](SceneObject& o) {
    if (auto* rec = o.getComponent<Recorder>()) rec->events = nullptr;  // its list would allocate
  });

  // The program drives them between steps, as game code would.
  auto drive = [&] {
    const float sx = xy(sweeper).x;
    if (sx > 8) sweeperBody->setVelocity({-6, 0});
    if (sx < -8) sweeperBody->setVelocity({6, 0});
    if (xy(dart).x > 10) dart->transform().setPosition({-10, 5, 0});
    dartBody->setVelocity({40, 0});
    if (xy(faller).y < 0) faller->transform().setPosition({4, 30, 0});
  };
  // Warm-up: a whole round trip of the sweeper, so every list has grown to its size.
  for (int i = 0; i < 400; ++i) {
    drive();
    step();
  }
  const int sweepsBefore = sweeps->enters, postBefore = postHits->enters;
  uint64_t allocations = 0;
  for (int i = 0; i < 240; ++i) {
    drive();
    const uint64_t before = bench::allocationCount();
    physics->physics(engine());
    allocations += bench::allocationCount() - before;
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_GT(sweeps->enters, sweepsBefore) << "the sweeper went through parts while counted";
  EXPECT_GT(postHits->enters, postBefore) << "the dart crossed the post while counted";
  EXPECT_EQ(postHits->enters, postHits->exits) << "each crossing is met and left within its step";
}

}  // namespace
}  // namespace physics_test
