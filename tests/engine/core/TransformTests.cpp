/*
 * Checks the rotation convention of transforms, their look rotation and world setters, and above
 * all that world values read through parents stay right after changes. The first tests compare
 * with results worked out by hand. PoseTree then builds small trees by name, and readBack()
 * compares what the transforms return, bit for bit, with values recomputed from the local ones by
 * the fresh functions. It runs on fixed sequences of changes and on seeded random ones, which also
 * check when worldStamp() changes. The last test covers the bounds and repeatability of Random,
 * which drives those changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <sstream>

#include "EngineFixture.h"
#include "engine/core/Random.h"

using namespace engine;

namespace {

void expectVec(const Vec3& got, const Vec3& want, float eps = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

struct EulerCase {
  Vec3 euler;
  Vec3 localPoint;
  Vec3 expected;
};

void PrintTo(const EulerCase& c, std::ostream* os) {
  *os << "euler (" << c.euler.x << ", " << c.euler.y << ", " << c.euler.z << ")";
}

class EulerConvention : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerConvention, AppliesZThenXThenY) {
  const auto& c = GetParam();
  expectVec(eulerToQuat(c.euler) * c.localPoint, c.expected);
}

// The cases with two turns tell the orders apart: for {90, 0, 90}, x first would leave (1, 0, 0)
// in place and z would then give (0, 1, 0), not (0, 0, 1).
INSTANTIATE_TEST_SUITE_P(
    Turns, EulerConvention,
    ::testing::Values(EulerCase{{0, 0, 90}, {1, 0, 0}, {0, 1, 0}}, EulerCase{{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                      EulerCase{{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
                      // z first, then x: (1,0,0) -> (0,1,0) -> (0,0,1)
                      EulerCase{{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
                      // z first, then y: (1,0,0) -> (0,1,0) stays on y
                      EulerCase{{0, 90, 90}, {1, 0, 0}, {0, 1, 0}}));

TEST(EulerReadBack, InZeroTo360AndRoundTrips) {
  const Vec3 cases[] = {{10, 20, 30}, {-30, -45, -60}, {350, 10, 200}, {0, 0, 0}, {89, 180, 359}};
  for (const Vec3& e : cases) {
    const Vec3 back = quatToEuler(eulerToQuat(e));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.f);
      EXPECT_LT(back[i], 360.f);
    }
    const Quat a = eulerToQuat(e), b = eulerToQuat(back);
    // The angles may come back as another triple for the same turn, so the rotations are compared
    // instead. The absolute value is needed because q and -q are the same rotation.
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
  }
  expectVec(quatToEuler(eulerToQuat({0, 0, -90})), {0, 0, 270});
}

struct LookCase {
  const char* name;
  Vec3 direction;
  Vec3 up;
};

class LookRotation : public testing_support::EngineFixture, public ::testing::WithParamInterface<LookCase> {};

TEST_P(LookRotation, PointsPlusZAlongTheDirection) {
  auto* o = engine().createObject("Bow");
  o->transform().setEulerAngles({0, 0, 30});
  const auto& c = GetParam();
  o->transform().lookRotation(c.direction, c.up);
  expectVec(o->transform().forward(), glm::normalize(c.direction));
  // A direction parallel to up leaves no side for +y to choose, so straightDown and straightUp,
  // whose cross products have length 0, skip this. upRight gives length 1 and is checked.
  if (glm::length(glm::cross(c.direction, c.up)) > 1e-4f) {
    EXPECT_GT(glm::dot(o->transform().up(), c.up), 0.f);  // +y on up's side
  }
}

INSTANTIATE_TEST_SUITE_P(Flights, LookRotation,
                         ::testing::Values(LookCase{"right", {1, 0, 0}, {0, 1, 0}},
                                           LookCase{"upRight", {1, 1, 0}, {0, 1, 0}},
                                           LookCase{"left", {-1, 0.2f, 0}, {0, 1, 0}},
                                           LookCase{"straightDown", {0, -1, 0}, {0, 1, 0}},
                                           LookCase{"straightUp", {0, 1, 0}, {0, 1, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LookRotation, ZeroDirectionLeavesTheRotation) {
  auto* o = engine().createObject("Bow");
  o->transform().setEulerAngles({10, 20, 30});
  const Quat before = o->transform().rotation();
  o->transform().lookRotation({0, 0, 0});
  EXPECT_NEAR(std::abs(glm::dot(before, o->transform().rotation())), 1.f, 1e-6f);
}

TEST_F(LookRotation, StraightDownIsTheShortestTurnFromTheCurrentPose) {
  // An arrow flying right (+z along +x) that turns to fall straight down keeps
  // its picture plane: the turn is about the world z axis only.
  auto* o = engine().createObject("Arrow");
  o->transform().lookRotation({1, 0, 0});
  o->transform().lookRotation({0, -1, 0});
  expectVec(o->transform().forward(), {0, -1, 0});
  // The arrow's +x already points to (0, 0, -1) after the first look, and a turn about world z
  // leaves it there; any roll about the new direction would move it.
  expectVec(o->transform().right(), {0, 0, -1}, 1e-3f);
}

TEST_F(LookRotation, WorldSettersUnderAParent) {
  auto* p = engine().createObject("P");
  p->transform().setLocalScale({2, 2, 2});
  p->transform().setEulerAngles({0, 0, 90});
  p->transform().setPosition({1, 1, 0});
  auto* c = engine().createObject("C", p);
  c->transform().setLocalPosition({1, 0, 0});
  // (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0) and moved by (1, 1, 0).
  expectVec(c->transform().position(), {1, 3, 0});
  c->transform().setPosition({0, 0, 0});
  // The same steps backwards: the offset (-1, -1, 0) turned by -90 degrees is (-1, 1, 0), and half
  // of that is the local position.
  expectVec(c->transform().localPosition(), {-0.5f, 0.5f, 0});
  c->transform().setEulerAngles({0, 0, 0});
  expectVec(c->transform().localEulerAngles(), {0, 0, 270});
}

// World values read through a tree of parents against the same values worked
// out from the local values alone, as the expressions read them with nothing
// remembered. They must agree bit for bit after every change, whichever values
// were read before it.
Mat4 freshLocal(const Transform& t) {
  // Scale acts on a point first, then the rotation, then the translation. The grouping of the
  // products matters as well, because float rounding depends on it and the results are compared
  // bit for bit.
  Mat4 m = glm::translate(Mat4(1.f), t.localPosition());
  m = m * glm::mat4_cast(t.localRotation());
  return glm::scale(m, t.localScale());
}
Mat4 freshWorld(const SceneObject& o) {
  return o.parent() ? freshWorld(*o.parent()) * freshLocal(o.transform()) : freshLocal(o.transform());
}
// A position comes from the parent's world matrix and the local position, not from the object's
// own matrix; a root returns its local position with no arithmetic, so no rounding.
Vec3 freshPosition(const SceneObject& o) {
  const Vec3& p = o.transform().localPosition();
  return o.parent() ? Vec3(freshWorld(*o.parent()) * Vec4(p, 1.f)) : p;
}
// Below the root the product is normalized at every level; that step is part of the exact bits to
// match.
Quat freshRotation(const SceneObject& o) {
  const Quat& q = o.transform().localRotation();
  return o.parent() ? glm::normalize(freshRotation(*o.parent()) * q) : q;
}
Vec3 freshScale(const SceneObject& o) {
  const Vec3& s = o.transform().localScale();
  return o.parent() ? freshScale(*o.parent()) * s : s;
}

// Stricter than ==: 0 and -0 count as different, and NaNs with the same bytes as equal. T must
// hold floats without padding, because padding bytes would be compared too.
template <class T>
bool sameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
// Reads T as a plain run of floats in storage order. Nine significant digits are enough to tell
// any two different floats apart, so even a mismatch in the last bit shows in the message.
template <class T>
std::string bitsText(const T& v) {
  std::ostringstream out;
  out.precision(9);
  const float* f = reinterpret_cast<const float*>(&v);
  for (size_t i = 0; i < sizeof(T) / sizeof(float); ++i) out << (i ? " " : "") << f[i];
  return out.str();
}

class PoseTree : public testing_support::EngineFixture {
 public:
  // Plain pointers to objects that the engine frees; an entry has to go before its object does,
  // since readBack() visits them all.
  std::map<std::string, SceneObject*> nodes;
  // Counts readBack() calls. It alone decides the order of the nodes and the first value asked
  // for, so the pattern repeats every six calls.
  int reads = 0;

  SceneObject* make(const std::string& name, const std::string& parent = "") {
    SceneObject* o = engine().createObject(name, parent.empty() ? nullptr : nodes.at(parent));
    nodes[name] = o;
    return o;
  }
  Transform& t(const std::string& name) { return nodes.at(name)->transform(); }
  // Bumps a transform's version without moving it.
  void touch(const std::string& name, int times) {
    for (int i = 0; i < times; ++i) t(name).setLocalPosition(t(name).localPosition());
  }
  // Touches one of the two so that a's version is b's less one.
  void versionOneBelow(const std::string& a, const std::string& b) {
    const uint64_t va = t(a).version(), vb = t(b).version();
    // With a at 5 and b at 3, b is touched three times and reaches 6; with a at 3 and b at 5, a is
    // touched once and reaches 4. The comparison also keeps the unsigned subtraction from
    // wrapping.
    if (va >= vb) touch(b, static_cast<int>(va - vb) + 1);
    else touch(a, static_cast<int>(vb - va) - 1);
  }
  void destroy(const std::string& name) {
    SceneObject* gone = nodes.at(name);
    // Has to come before the destruction, because isDescendantOf() needs the objects alive.
    // Descendants are dropped too, so no entry is left pointing to freed memory.
    std::erase_if(nodes, [&](const auto& n) { return n.second == gone || n.second->isDescendantOf(*gone); });
    engine().destroy(gone);
    step();  // the end-of-frame removal frees the subtree
  }

  // Reads every node's world values (in turn from the top and from the
  // bottom, so sometimes children fill what their parents remember first) and
  // compares them with the fresh ones.
  void readBack(const std::string& when) {
    std::vector<SceneObject*> order;
    for (auto& [_, o] : nodes) order.push_back(o);
    if (++reads % 2) std::reverse(order.begin(), order.end());
    const Vec3 probe{0.37f, -1.25f, 2.5f};
    for (SceneObject* o : order) {
      const Transform& tr = o->transform();
      const std::string where = when + ": " + o->name();
      auto expectSame = [&](const auto& got, const auto& want, const char* what) {
        EXPECT_TRUE(sameBits(got, want)) << where << " " << what << " is " << bitsText(got) << ", fresh "
                                         << bitsText(want);
      };
      // Asked first, a value has to be worked out from whatever is remembered so far; asked later,
      // it may use work done by the reads before it. Part 2 starts with the rotation.
      const int part = reads % 3;  // vary which value is asked for first
      if (part == 0) expectSame(tr.position(), freshPosition(*o), "position");
      if (part == 1) expectSame(tr.inverseTransformPoint(probe), Vec3(glm::inverse(freshWorld(*o)) * Vec4(probe, 1.f)),
                                "inverseTransformPoint");
      expectSame(tr.rotation(), freshRotation(*o), "rotation");
      expectSame(tr.lossyScale(), freshScale(*o), "lossyScale");
      expectSame(tr.worldMatrix(), freshWorld(*o), "worldMatrix");
      expectSame(tr.localMatrix(), freshLocal(tr), "localMatrix");
      expectSame(tr.transformPoint(probe), Vec3(freshWorld(*o) * Vec4(probe, 1.f)), "transformPoint");
      expectSame(tr.position(), freshPosition(*o), "position");
      expectSame(tr.inverseTransformPoint(probe), Vec3(glm::inverse(freshWorld(*o)) * Vec4(probe, 1.f)),
                 "inverseTransformPoint");
    }
  }
};

struct PoseCase {
  const char* name;
  // Builds on the tree A > B > C, D (a second root) and E under D, calling
  // readBack between changes.
  std::function<void(PoseTree&)> run;
};

void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.name; }

class PoseChanges : public PoseTree, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(PoseChanges, ReadBackAsWorkedOutFresh) {
  make("A");
  make("B", "A");
  make("C", "B");
  make("D");
  make("E", "D");
  t("A").setLocalPosition({1, 2, 0});
  t("A").setLocalEulerAngles({0, 0, 30});
  t("B").setLocalPosition({0.5f, -1, 0.25f});
  // An uneven scale above C, which is turned itself, shears C's world matrix, so that matrix can't
  // be put together from C's world position, rotation and scale.
  t("B").setLocalScale({2, 0.5f, 1});
  t("C").setLocalPosition({1.5f, 0.75f, -0.5f});
  t("C").setLocalEulerAngles({10, 20, 40});
  t("D").setLocalPosition({-3, 1, 0});
  t("D").setLocalEulerAngles({0, 0, -75});
  t("E").setLocalPosition({0.25f, 2, 0});
  // Lets the transforms remember values; without this read the first change of a case would have
  // nothing out of date to expose.
  readBack("built");
  GetParam().run(*this);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, PoseChanges,
    ::testing::Values(
        PoseCase{"rootMovesTurnsScales",
                 [](PoseTree& w) {
                   w.t("A").setLocalPosition({-2, 0.5f, 1});
                   w.readBack("root moved");
                   w.t("A").setLocalEulerAngles({0, 0, 123});
                   w.readBack("root turned");
                   w.t("A").setLocalScale({1.5f, 1.5f, 1});
                   w.readBack("root scaled");
                   w.t("A").setPosition({4, 4, 0});
                   w.t("A").setEulerAngles({5, 0, 200});
                   w.readBack("root placed in the world");
                 }},
        PoseCase{"middleChanges",
                 [](PoseTree& w) {
                   w.t("B").setLocalEulerAngles({0, 0, 71});
                   w.readBack("middle turned");
                   w.t("B").setLocalScale({-1, 3, 1});
                   w.readBack("middle mirrored");
                   w.t("B").setLocalPosition({0, 0, 0});
                   w.readBack("middle moved");
                 }},
        PoseCase{"worldSettersThroughParents",
                 [](PoseTree& w) {
                   w.t("C").setPosition({0.1f, 0.2f, 0.3f});
                   w.readBack("leaf placed");
                   w.t("C").setRotation(eulerToQuat({0, 0, 45}));
                   w.readBack("leaf turned in the world");
                   w.t("C").lookRotation({1, -1, 0});
                   w.readBack("leaf looked");
                   w.t("B").setPosition({-1, -1, 0});
                   // B has just moved and nothing was read since, so this setter meets parent
                   // values that are out of date if they were remembered.
                   w.t("C").setPosition({2, 2, 0});
                   w.readBack("middle then leaf placed");
                   for (int i = 0; i < 5; ++i) {  // a body following a path, as physics writes it
                     w.t("A").setLocalEulerAngles({0, 0, 30.f + 7.f * i});
                     w.t("C").setPosition({0.5f * i, -0.25f * i, 0});
                     w.t("C").setRotation(eulerToQuat({0, 0, -11.f * i}));
                     w.readBack("frame " + std::to_string(i));
                   }
                 }},
        PoseCase{"reparentWithTheSameVersionSum",
                 [](PoseTree& w) {
                   // C under B under A, moved under E under D: the sum of the
                   // versions up the chain comes out as before.
                   w.touch("E", 1);
                   w.versionOneBelow("E", "B");
                   w.versionOneBelow("D", "A");  // the move counts one on C
                   w.touch("D", 1);
                   // D is now level with A, E is one below B and the move will add one to C: (C +
                   // 1) + (B - 1) + A equals the old sum C + B + A.
                   const uint64_t before = w.t("C").worldVersion();
                   w.nodes.at("C")->setParent(w.nodes.at("E"), false);
                   // Stops the case if the sums differ, as the read would then miss its point.
                   // With equal sums, a check of worldVersion() alone would take the values C
                   // remembered under B for current.
                   ASSERT_EQ(w.t("C").worldVersion(), before);
                   w.readBack("leaf moved to another parent");
                 }},
        PoseCase{"ancestorReparentWithTheSameVersionSum",
                 [](PoseTree& w) {
                   // B (with C) moved from A to D; D's version one below A's.
                   w.versionOneBelow("D", "A");
                   const uint64_t before = w.t("C").worldVersion();
                   // The move adds one to B, and D is one less than A, so C's sum is unchanged.
                   // C's own parent is still B; only its grandparent differs.
                   w.nodes.at("B")->setParent(w.nodes.at("D"), false);
                   ASSERT_EQ(w.t("C").worldVersion(), before);
                   w.readBack("middle moved to another root");
                   // And back again, A's version now one below D's.
                   w.versionOneBelow("A", "D");
                   const uint64_t again = w.t("C").worldVersion();
                   w.nodes.at("B")->setParent(w.nodes.at("A"), false);
                   ASSERT_EQ(w.t("C").worldVersion(), again);
                   w.readBack("middle moved back");
                 }},
        PoseCase{"reparentKeepingTheWorldPose",
                 [](PoseTree& w) {
                   w.nodes.at("C")->setParent(w.nodes.at("E"));
                   w.readBack("leaf under E");
                   w.nodes.at("B")->setParent(nullptr);
                   w.readBack("middle to the top");
                   w.nodes.at("D")->setParent(w.nodes.at("C"));
                   w.readBack("D under B's old leaf");
                   w.nodes.at("A")->setParent(w.nodes.at("E"), false);
                   w.readBack("A under E");
                 }},
        PoseCase{"destroyAndBuildAgain",
                 [](PoseTree& w) {
                   // New objects may take the freed memory of old ones; a kept
                   // leaf goes under them.
                   w.nodes.at("C")->setParent(w.nodes.at("D"), false);
                   w.readBack("leaf under D");
                   w.destroy("A");
                   w.make("A");
                   w.make("B", "A");
                   w.t("A").setLocalPosition({7, -2, 0});
                   w.t("B").setLocalEulerAngles({0, 0, 15});
                   w.readBack("built again");
                   w.nodes.at("C")->setParent(w.nodes.at("B"), false);
                   w.readBack("leaf under the new B");
                   w.destroy("D");
                   w.make("D", "C");
                   w.t("D").setLocalScale({0.5f, 0.5f, 0.5f});
                   w.readBack("D again, under the leaf");
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PoseTree, ManyChangesInASeededOrder) {
  // Random local changes, world setters and moves between parents over six
  // nodes, read back after each.
  const char* names[] = {"A", "B", "C", "D", "E", "F"};
  for (const char* n : names) make(n);
  // A fixed seed repeats the same changes on every run, so the number in a failure message leads
  // back to the same step.
  Random r(11);
  for (int i = 0; i < 400; ++i) {
    Transform& x = t(names[r.range(0, 6)]);
    // Braces evaluate their elements from left to right, so the draws keep their order on every
    // compiler; between the parentheses of a call the order would be open.
    const Vec3 v{r.range(-3.f, 3.f), r.range(-3.f, 3.f), r.range(-1.f, 1.f)};
    // The upper bound is excluded, so this gives 0 to 6, and 6 falls to the default, a move.
    switch (r.range(0, 7)) {
      case 0: x.setLocalPosition(v); break;
      case 1: x.setLocalEulerAngles(v * 60.f); break;
      // These factors can't be 0, which would leave a world matrix without an inverse for
      // inverseTransformPoint().
      case 2: x.setLocalScale({r.range(0.5f, 2.f), r.range(0.5f, 2.f), 1}); break;
      case 3: x.setPosition(v); break;
      case 4: x.setEulerAngles(v * 60.f); break;
      case 5: x.lookRotation(v); break;
      default: {
        // Here -1 stands for no parent; the draw may also hit the node itself or one of its
        // descendants.
        const int p = r.range(-1, 6);
        // Refused (with a warning) when it would make a loop.
        x.object().setParent(p < 0 ? nullptr : nodes.at(names[p]), r.range(0, 2) == 1);
        break;
      }
    }
    readBack("change " + std::to_string(i));
    if (HasFailure()) break;
  }
}

TEST_F(PoseTree, WorldStampsChangeForWhatAChangeReachesAndNeverComeBack) {
  // The same kind of seeded changes; after each, a node's stamp is new when
  // the change reached it (its own transform, an ancestor's, or a move of it or
  // an ancestor to another parent) and the same otherwise, reads or not.
  const char* names[] = {"A", "B", "C", "D", "E", "F"};
  for (const char* n : names) make(n);
  // Holds each node's stamp after the previous change, while newest is the highest stamp seen on
  // any node so far.
  std::map<std::string, uint64_t> last;
  uint64_t newest = 0;
  for (const char* n : names) {
    last[n] = t(n).worldStamp();
    newest = std::max(newest, last[n]);
  }
  Random r(23);
  for (int i = 0; i < 400; ++i) {
    SceneObject& x = *nodes.at(names[r.range(0, 6)]);
    const Vec3 v{r.range(-3.f, 3.f), r.range(-3.f, 3.f), r.range(-1.f, 1.f)};
    bool changed = true;
    switch (r.range(0, 6)) {
      case 0: x.transform().setLocalPosition(v); break;
      case 1: x.transform().setLocalEulerAngles(v * 60.f); break;
      case 2: x.transform().setPosition(v); break;
      case 3: x.transform().lookRotation(v); break;
      case 4:
        (void)x.transform().position();
        (void)x.transform().worldMatrix();
        changed = false;
        break;
      default: {
        const int p = r.range(-1, 6);
        SceneObject* parent = p < 0 ? nullptr : nodes.at(names[p]);
        // A move to the present parent counts as no change, and the && then skips both the call
        // and its random draw. A refused move returns false and must leave the stamps alone as
        // well.
        changed = parent != x.parent() && x.setParent(parent, r.range(0, 2) == 1);
        break;
      }
    }
    if (i % 3 == 0) readBack("change " + std::to_string(i));
    // Kept from before the loop: one change may give several nodes new stamps, and these are
    // compared with the older ones only, not with each other.
    const uint64_t before = newest;
    for (const char* n : names) {
      SceneObject& o = *nodes.at(n);
      const bool reached = changed && (&o == &x || o.isDescendantOf(x));
      const uint64_t stamp = o.transform().worldStamp();
      EXPECT_EQ(stamp != last[n], reached) << "change " << i << " at " << n;
      if (stamp != last[n]) {
        // Being above all stamps seen before this change, a new one can't repeat an old value, so
        // a reader who kept a stamp can't mistake a changed pose for the old one.
        EXPECT_GT(stamp, before) << "change " << i << " at " << n << ": a stamp came back";
      }
      last[n] = stamp;
      newest = std::max(newest, stamp);
    }
    if (HasFailure()) break;
  }
}

TEST(RandomRanges, BoundsAsDocumented) {
  Random r(7);
  for (int i = 0; i < 2000; ++i) {
    const int n = r.range(2, 5);
    EXPECT_GE(n, 2);
    EXPECT_LT(n, 5);
    const float f = r.range(3.f, 1.f);  // reversed bounds
    EXPECT_GE(f, 1.f);
    EXPECT_LE(f, 3.f);
  }
  EXPECT_EQ(r.range(4, 4), 4);
  EXPECT_EQ(r.range(6, 2), 6);  // an empty range gives the lower bound
  Random a(42), b(42);
  // Two generators with one seed give the same sequence, which the seeded tests above depend on.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
}

}  // namespace
