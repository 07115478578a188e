/*
 * Checks when delayed calls and coroutine sequences run, and what ends them early. Clock
 * components note a name and the frame number, while the fixture fixes the frame at 0.1 seconds so
 * that delays can be counted in steps. Delayed calls go on while their component is disabled or
 * its object inactive and end with the object's destruction; sequences end on deactivation too.
 * Both follow scaled game time, except for waits made with waitUnscaled().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"

using namespace engine;

namespace {

class Clock : public Component {
  QUIVER_COMPONENT(Clock)
 public:
  // Filled together by note(), so calls[i] happened in frame frames[i] as long as neither is
  // cleared alone.
  std::vector<std::string> calls;
  std::vector<uint64_t> frames;
  void note(const std::string& what) {
    calls.push_back(what);
    frames.push_back(engine().time().frameCount);
  }
  void Tick() { note("Tick"); }

  // startRoutine() runs the body up to the first co_await, so "begin" is noted before any step.
  Routine sequence(float first, float second) {
    note("begin");
    co_await wait(first);
    note("first");
    co_await wait(second);
    note("second");
  }
  // Switches its own object (or its parent) off, then waits and notes.
  Routine switchOff(SceneObject* target, bool waitFirst) {
    // With waitFirst false the switch-off happens inside startRoutine() itself; with true, it
    // happens when a later frame resumes the coroutine.
    if (waitFirst) co_await wait(0.1f);
    note("off");
    target->setActive(false);
    co_await wait(0.f);
    note("after");
  }
  Routine unscaled(float seconds) {
    co_await waitUnscaled(seconds);
    note("unscaled");
  }
};

class Scheduling : public testing_support::EngineFixture {
 protected:
  Scheduling() {
    setFrameTime(0.1f);
    obj = engine().createObject("Timer");
    clock = obj->addComponent<Clock>();
  }
  SceneObject* obj;
  Clock* clock;
};

struct DelayCase {
  float timeScale;
  float delay;
  int framesToRun;
  size_t expectedCalls;
};

void PrintTo(const DelayCase& c, std::ostream* os) {
  *os << "scale " << c.timeScale << ", delay " << c.delay << ", " << c.framesToRun << " frames";
}

// Scheduling is already a googletest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class DelayedCalls : public Scheduling, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(DelayedCalls, RunOnGameTime) {
  const auto& c = GetParam();
  engine().setTimeScale(c.timeScale);
  clock->invoke("Tick", c.delay, &Clock::Tick);
  step(c.framesToRun);
  EXPECT_EQ(clock->calls.size(), c.expectedCalls);
}

// At scale 0.5 a frame adds 0.05 seconds of game time: five frames reach 0.25 and the call stays
// pending, the sixth reaches 0.3 and runs it.
INSTANTIATE_TEST_SUITE_P(Scales, DelayedCalls,
                         ::testing::Values(DelayCase{1, 0.3f, 2, 0},   // not yet
                                           DelayCase{1, 0.3f, 3, 1},   // at the first frame past it
                                           DelayCase{1, 0.0f, 1, 1},   // zero waits for the next frame
                                           DelayCase{0, 0.3f, 50, 0},  // frozen at time scale 0
                                           DelayCase{0.5f, 0.3f, 5, 0},
                                           DelayCase{0.5f, 0.3f, 6, 1}));

TEST_F(Scheduling, ZeroDelayNeverRunsInTheFrameItWasAsked) {
  clock->invoke("Tick", 0, &Clock::Tick);
  EXPECT_TRUE(clock->calls.empty());
  step();
  ASSERT_EQ(clock->frames.size(), 1u);
  // The counter still reads 0 while the first step runs its calls, and is 1 only afterwards.
  EXPECT_EQ(clock->frames[0], 0u);
}

TEST_F(Scheduling, CallsOfOneNameAreIndependentAndCancelledTogether) {
  clock->invoke("Tick", 0.1f, &Clock::Tick);
  clock->invoke("Tick", 0.2f, &Clock::Tick);
  clock->invoke("Other", 0.2f, [this] { clock->note("Other"); });
  step();
  EXPECT_EQ(clock->calls, (std::vector<std::string>{"Tick"}));
  EXPECT_TRUE(clock->isInvoking("Tick"));
  // The 0.1 second call has already run; this drops the one still due at 0.2 and leaves "Other" in
  // place.
  clock->cancelInvoke("Tick");
  EXPECT_FALSE(clock->isInvoking("Tick"));
  step(3);
  EXPECT_EQ(clock->calls, (std::vector<std::string>{"Tick", "Other"}));

  clock->invoke("A", 0.1f, &Clock::Tick);
  clock->invoke("B", 0.1f, &Clock::Tick);
  // Without a name, all of the component's pending calls go, so the count stays at the two noted
  // before.
  clock->cancelInvoke();
  step(3);
  EXPECT_EQ(clock->calls.size(), 2u);
}

TEST_F(Scheduling, DelayedCallsRunWhileInactiveOrDisabledAndEndWithTheObject) {
  clock->invoke("Tick", 0.1f, &Clock::Tick);
  clock->setEnabled(false);
  step(2);
  clock->invoke("Tick", 0.1f, &Clock::Tick);
  obj->setActive(false);
  step(2);
  EXPECT_EQ(clock->calls.size(), 2u);

  obj->setActive(true);
  clock->invoke("Tick", 0.1f, &Clock::Tick);
  engine().destroy(obj);
  step(3);
  EXPECT_EQ(engine().pendingInvokeCount(), 0u);
}

TEST_F(Scheduling, CallAddedByACallWaitsForALaterFrame) {
  clock->invoke("First", 0.1f, [this] {
    clock->note("First");
    clock->invoke("Second", 0, [this] { clock->note("Second"); });
  });
  step();
  EXPECT_EQ(clock->calls, (std::vector<std::string>{"First"}));
  step();
  EXPECT_EQ(clock->calls, (std::vector<std::string>{"First", "Second"}));
}

TEST_F(Scheduling, ComponentEnabledDuringADelayedCallStartsNextFrame) {
  auto* other = engine().createObject("Other")->addComponent<Clock>();
  other->setEnabled(false);
  step();
  EXPECT_FALSE(other->started());
  clock->invoke("Enable", 0.1f, [other] { other->setEnabled(true); });
  step();
  EXPECT_FALSE(other->started());
  step();
  EXPECT_TRUE(other->started());
}

TEST_F(Scheduling, DelayedDestructionBelongsToTheSceneAndSkipsWhatIsGone) {
  auto* target = engine().createObject("Target");
  Handle<SceneObject> ht(target);
  clock->engine().destroy(target, 0.2f);
  engine().destroy(obj);  // the asker goes first; the destruction still happens
  step(1);
  EXPECT_TRUE(ht);
  step(2);
  EXPECT_FALSE(ht);

  auto* gone = engine().createObject("Gone");
  engine().destroy(gone, 0.2f);
  // The object is gone at the end of the next frame, while the delayed request falls due only in
  // the frame after that.
  engine().destroy(gone);
  step(4);  // dropped without touching freed memory (the sanitizer build checks)
  EXPECT_EQ(engine().pendingInvokeCount(), 0u);
}

TEST_F(Scheduling, SequenceWaitsOnGameTime) {
  clock->startRoutine(clock->sequence(0.15f, 0));
  EXPECT_EQ(clock->calls, (std::vector<std::string>{"begin"}));
  step();  // t = 0.1
  EXPECT_EQ(clock->calls.size(), 1u);
  step();  // t = 0.2
  EXPECT_EQ(clock->calls.back(), "first");
  step();  // a zero wait still lasts until the next frame
  EXPECT_EQ(clock->calls.back(), "second");
  EXPECT_EQ(clock->frames[2], clock->frames[1] + 1);
  EXPECT_EQ(engine().runningRoutineCount(), 0u);
}

TEST_F(Scheduling, SequencesStandStillAtTimeScaleZeroExceptUnscaledWaits) {
  engine().setTimeScale(0);
  clock->startRoutine(clock->sequence(0.1f, 0.1f));
  // At 0.1 unscaled seconds a frame, 0.25 is passed in the third of the ten steps.
  clock->startRoutine(clock->unscaled(0.25f));
  step(10);
  EXPECT_EQ(clock->calls, (std::vector<std::string>{"begin", "unscaled"}));
  engine().setTimeScale(1);
  // The first sequence still stands at "begin"; its two waits of 0.1 seconds fit in three frames.
  step(3);
  EXPECT_EQ(clock->calls.back(), "second");
}

TEST_F(Scheduling, SequencesEndWithDeactivationOrDestructionButNotDisabling) {
  // The count is kept for the class as a whole, so the test compares with this starting number and
  // not with zero.
  const int before = Routine::liveFrames();
  clock->startRoutine(clock->sequence(0.1f, 0.1f));
  clock->setEnabled(false);
  step(1);
  EXPECT_EQ(clock->calls.back(), "first");  // a disabled component's sequence goes on

  clock->setEnabled(true);
  clock->startRoutine(clock->sequence(0.1f, 0.1f));
  // Off and on again with no step between still ends the sequence: the count of "first" stays at
  // the one from the earlier run.
  obj->setActive(false);
  obj->setActive(true);
  step(5);
  EXPECT_EQ(std::count(clock->calls.begin(), clock->calls.end(), "first"), 1);

  clock->startRoutine(clock->sequence(0.1f, 0.1f));
  engine().destroy(obj);
  step(3);
  EXPECT_EQ(engine().runningRoutineCount(), 0u);
  EXPECT_EQ(Routine::liveFrames(), before);  // no coroutine frame leaks
}

// As from outside, so from inside: the sequence ends with its object, whether
// it switches the object off before its first wait or after one.
TEST_F(Scheduling, SequenceThatDeactivatesItsOwnObjectEnds) {
  SceneObject* parent = engine().createObject("Parent");
  obj->setParent(parent);
  for (bool waitFirst : {false, true})
    for (SceneObject* target : {obj, parent}) {
      SCOPED_TRACE(std::string(waitFirst ? "after a wait, " : "at once, ") + target->name());
      const int before = Routine::liveFrames();
      clock->calls.clear();
      clock->startRoutine(clock->switchOff(target, waitFirst));
      step(2);
      // Had the sequence only been paused, it would note "after" in the frames that follow this.
      target->setActive(true);
      step(3);
      EXPECT_EQ(clock->calls, (std::vector<std::string>{"off"}));
      EXPECT_EQ(engine().runningRoutineCount(), 0u);
      EXPECT_EQ(Routine::liveFrames(), before);
    }
}

TEST_F(Scheduling, TimeAdvancesByScaledFrames) {
  engine().setTimeScale(0.5f);
  step(4);
  EXPECT_NEAR(engine().time().time, 0.2, 1e-6);
  EXPECT_NEAR(engine().time().unscaledTime, 0.4, 1e-6);
  // deltaTime is the scaled step, 0.1 times 0.5.
  EXPECT_FLOAT_EQ(engine().time().deltaTime, 0.05f);
  EXPECT_EQ(engine().time().frameCount, 4u);
}

}  // namespace
