/*
 * Checks hinge joints: that they hold their pins, and that they are built, dropped and rebuilt as
 * the joint, its bodies or their objects come and go. Parts are thin dynamic links under gravity,
 * hinged to a frame, to each other or to the world. The tests step the scene, turn each part's
 * local anchor into a world point to see whether the pin held, and ask jointBuilt() whether a
 * joint exists at that moment.
 */
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

class Joints : public PhysicsFixture {
 protected:
  Joints() { physics->setGravity({0, -10}); }

  // A dynamic 1 x 0.2 link centred at `position`.
  SceneObject* link(const std::string& name, Vec2 position) {
    SceneObject* o = part(name, position, {1, 0.2f}, Kind::Dynamic);
    return o;
  }
  // The anchor is in the space of the object that carries the hinge. A null body pins it to the
  // world instead of to another part.
  HingeJoint2D* hinge(SceneObject* o, Rigidbody2D* to, Vec2 anchor) {
    auto* h = o->addComponent<HingeJoint2D>();
    h->connectedBody = to;
    h->anchor = anchor;
    return h;
  }
};

TEST_F(Joints, AHingeHoldsAPartAtItsAnchorAndItsBodiesDoNotCollide) {
  SceneObject* frame = part("Frame", {0, 0}, {1, 1}, Kind::Kinematic);
  SceneObject* arm = link("Arm", {0.7f, 0});  // overlaps the frame
  // The arm's left end lies at 0.7 - 0.5 = 0.2, inside the frame, so the pin is expected at (0.2,
  // 0) throughout.
  HingeJoint2D* h = hinge(arm, frame->getComponent<Rigidbody2D>(), {-0.5f, 0});
  float lowest = 0;
  for (int frame = 0; frame < 120; ++frame) {
    step();
    lowest = std::min(lowest, arm->transform().position().y);
    const Vec3 pin = arm->transform().transformPoint({-0.5f, 0, 0});
    ASSERT_LT(glm::length(Vec2(pin) - Vec2(0.2f, 0)), 0.01f) << "frame " << frame;
  }
  EXPECT_TRUE(h->jointBuilt());
  // The arm's centre is 0.5 from the pin, so -0.5 is the lowest it can hang.
  EXPECT_LT(lowest, -0.4f) << "it swings down about the pin";
  EXPECT_FALSE(heard("Arm collision Frame")) << "jointed bodies do not collide";
}

TEST_F(Joints, AHingeDisabledAndEnabledAgainIsRebuiltWhereThePartsAreNow) {
  SceneObject* frame = part("Frame", {0, 0}, {0.2f, 0.2f}, Kind::Kinematic);
  SceneObject* arm = link("Arm", {0.6f, 0});
  HingeJoint2D* h = hinge(arm, frame->getComponent<Rigidbody2D>(), {-0.5f, 0});
  stepSeconds(0.5f);
  h->setEnabled(false);
  EXPECT_FALSE(h->jointBuilt()) << "removed at once";
  // Without its joint the arm falls freely for 0.5 s, about 1.25 units from gravity alone, so the
  // old and new pin places are clearly apart.
  stepSeconds(0.5f);
  const Vec3 pinAtEnable = arm->transform().transformPoint({-0.5f, 0, 0});
  ASSERT_LT(pinAtEnable.y, -0.9f) << "loose, it fell";
  // Clears the speed gained in the fall, so that the rebuilt joint does not start with a hard
  // jerk.
  arm->getComponent<Rigidbody2D>()->setVelocity({0, 0});
  h->setEnabled(true);
  stepSeconds(1);
  EXPECT_TRUE(h->jointBuilt());
  const Vec3 pin = arm->transform().transformPoint({-0.5f, 0, 0});
  EXPECT_LT(glm::length(Vec2(pin) - Vec2(pinAtEnable)), 0.02f)
      << "it hangs from where its pin was when enabled, not snapped back to the frame";
}

TEST_F(Joints, AChainOfHingesHangsTogether) {
  constexpr int kLinks = 6;
  std::vector<SceneObject*> links;
  Rigidbody2D* previous = nullptr;
  for (int i = 0; i < kLinks; ++i) {
    // Links are 1 long but spaced 0.9 apart, so neighbours overlap by 0.1 and their pins coincide:
    // the left pin of link i and the right pin of link i - 1 both lie at x = 0.9 i.
    SceneObject* l = link("L" + std::to_string(i), {0.45f + 0.9f * i, 3});
    // The first is pinned to the world at its left end; each next to the one before.
    hinge(l, previous, {-0.45f, 0});
    previous = l->getComponent<Rigidbody2D>();
    links.push_back(l);
  }
  float lowest = 3;
  for (int frame = 0; frame < 240; ++frame) {
    step();
    lowest = std::min(lowest, links.back()->transform().position().y);
  }
  // Hanging straight, the last link's centre would be 5 x 0.9 + 0.45 = 4.95 below the top pin, at
  // about y = -1.95.
  EXPECT_LT(lowest, -1) << "it swings down under gravity";
  const Vec3 top = links[0]->transform().transformPoint({-0.45f, 0, 0});
  EXPECT_NEAR(top.x, 0, 0.02f);
  EXPECT_NEAR(top.y, 3, 0.02f);
  for (int i = 1; i < kLinks; ++i) {
    const Vec3 a = links[i - 1]->transform().transformPoint({0.45f, 0, 0});
    const Vec3 b = links[i]->transform().transformPoint({-0.45f, 0, 0});
    EXPECT_LT(glm::length(a - b), 0.05f) << "link " << i << " stays on its neighbour";
    EXPECT_FALSE(heard("L" + std::to_string(i) + " collision L" + std::to_string(i - 1)))
        << "neighbours overlap at their pins without colliding";
  }
}

TEST_F(Joints, AJointWhoseBodiesGoFirstIsNeverDestroyedTwice) {
  enum class First { DestroyConnected, RemoveOwnBody, DestroyOwnObject, DeactivateConnected };
  for (First first : {First::DestroyConnected, First::RemoveOwnBody, First::DestroyOwnObject, First::DeactivateConnected}) {
    SceneObject* frame = part("Frame", {0, 0}, {0.2f, 0.2f}, Kind::Dynamic);
    SceneObject* arm = link("Arm", {0.6f, 0});
    // Handles are needed because a case may destroy any of these objects, after which the raw
    // pointers must not be used. A handle tests false once its target is gone.
    Handle<SceneObject> frameHandle(frame), armHandle(arm);
    Handle<HingeJoint2D> h(hinge(arm, frame->getComponent<Rigidbody2D>(), {-0.5f, 0}));
    step(2);
    ASSERT_TRUE(h->jointBuilt());
    switch (first) {
      case First::DestroyConnected: engine().destroy(frame); break;
      case First::RemoveOwnBody: arm->removeComponent(arm->getComponent<Rigidbody2D>()); break;
      case First::DestroyOwnObject: engine().destroy(arm); break;
      case First::DeactivateConnected: frame->setActive(false); break;
    }
    step(2);
    if (h) {
      EXPECT_FALSE(h->jointBuilt());
      // Switching the hinge off and on and then removing it, all after its joint has gone, would
      // release that joint a second time if the hinge still held on to it.
      h->setEnabled(false);
      h->setEnabled(true);
      step();
      h->object().removeComponent(h.get());
    } else {
      // Destroying the arm takes its hinge along, and that is the only case where the handle may
      // be empty.
      EXPECT_EQ(first, First::DestroyOwnObject);
    }
    if (frameHandle) frameHandle->setActive(true);
    step();
    engine().destroy(frameHandle.get());
    engine().destroy(armHandle.get());
    step();
  }
}

TEST_F(Joints, AJointComesBackWhenItsConnectedPartReturns) {
  SceneObject* frame = part("Frame", {0, 0}, {0.2f, 0.2f}, Kind::Kinematic);
  SceneObject* arm = link("Arm", {0.6f, 0});
  HingeJoint2D* h = hinge(arm, frame->getComponent<Rigidbody2D>(), {-0.5f, 0});
  step();
  frame->setActive(false);
  step();
  EXPECT_FALSE(h->jointBuilt());
  frame->setActive(true);
  // The hinge itself is not touched here: the return of the connected body is enough for the next
  // step to build the joint again.
  step();
  EXPECT_TRUE(h->jointBuilt());
}

}  // namespace
}  // namespace physics_test
