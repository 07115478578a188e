/*
 * Drives the UI with a simulated pointer and checks which element takes a press, when a click
 * fires and how much of the pointer game code gets to see. Buttons are bound to operations of
 * UiProbe, which append a line to one static log; takeCalls returns that log and empties it, so a
 * check covers the clicks since the previous check. The probe also records the pointer in its
 * update, one entry per frame, which is the game's view that modal canvases change. Pointer
 * helpers set the input and step runs the frame that reacts to it, so a step has to come between
 * an input and its check.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"

using namespace engine;
using ui_test::UiFixture;
using ui_test::UiProbe;
using Calls = std::vector<std::string>;

namespace {

// Adds one probed object that serves as both click target and game-side observer. The base
// constructor runs first, so UiProbe is registered and its log is empty before the probe is added
// here.
class UiInput : public UiFixture {
 protected:
  UiInput() {
    target = engine().createObject("Target");
    probe = target->addComponent<UiProbe>();
  }
  SceneObject* target = nullptr;
  UiProbe* probe = nullptr;
};

// A click fires at the release, not at the press. The default 200x100 button centred at (500, 500)
// spans x 400 to 600 and y 450 to 550, so the press at (510, 490) hits it off centre. Both pressed
// and pressOverUI hold from the press until the release.
TEST_F(UiInput, ClickCallsTheBoundOperationWithItsArgument) {
  auto* b = button(canvas("Canvas"), "Play", {500, 500});
  bind(b, target, "UiProbe", "Add", 3);
  pointerDown({510, 490});
  step();
  EXPECT_TRUE(takeCalls().empty()) << "nothing happens at the press";
  EXPECT_TRUE(b->pressed());
  EXPECT_TRUE(ui().pressOverUI());
  pointerUp();
  step();
  EXPECT_EQ(takeCalls(), Calls{"Target.Add(3)"});
  EXPECT_FALSE(b->pressed());
  EXPECT_FALSE(ui().pressOverUI());
  pointerDown({1500, 900});  // on no element
  step();
  EXPECT_FALSE(ui().pressOverUI());
}

// The bindings run in their order at the release, before the frame's updates,
// then the listeners added in code.
TEST_F(UiInput, BindingsRunInOrderInTheInputPhaseThenListeners) {
  auto* other = engine().createObject("Other");
  other->addComponent<UiProbe>();
  auto* b = button(canvas("Canvas"), "Go", {500, 500});
  bind(b, other, "UiProbe", "Ping");
  bind(b, target, "UiProbe", "Add", -7);
  bind(b, other, "UiProbe", "Add");  // no argument: 0
  b->addListener([&] { UiProbe::calls().push_back("listener, seen " + std::to_string(probe->seen.size())); });
  // No frame has run yet, so this is 0. The tap's press frame then adds one entry, and the
  // listener, called in the release frame before its update, reads 1. A reading of 2 would mean
  // that clicks run after the updates.
  const size_t framesBefore = probe->seen.size();
  tap({500, 500});
  EXPECT_EQ(takeCalls(), (Calls{"Other.Ping", "Target.Add(-7)", "Other.Add(0)",
                                "listener, seen " + std::to_string(framesBefore + 1)}));
  EXPECT_EQ(b->clickCount(), 1);
}

// SetActive is called on the object itself through the component name "SceneObject", with 0 to
// hide and 1 to show. The close button sits inside the panel it hides, so it goes away together
// with its parent.
TEST_F(UiInput, SetActiveBindingShowsAndHidesAnObject) {
  auto* root = canvas("Canvas");
  auto* panel = element(root, "Panel", {960, 540}, {600, 400});
  auto* close = button(panel, "Close", {550, 350}, {80, 80});
  bind(close, panel, "SceneObject", "SetActive", 0);
  auto* open = button(root, "Open", {100, 100});
  bind(open, panel, "SceneObject", "SetActive", 1);

  // Taken while the panel is shown, because the same point is tapped again once it is hidden. The
  // panel's corner is at (660, 340), so the button's centre comes to (1210, 690).
  const Vec2 closeAt = ui().screenCenter(close->object());
  tap(closeAt);
  EXPECT_FALSE(panel->activeSelf());
  tap(closeAt);  // hidden buttons are never hit
  EXPECT_EQ(close->clickCount(), 1);
  tap({100, 100});
  EXPECT_TRUE(panel->activeSelf());
}

// A binding that cannot run is logged with its index in onClick and passed over, and the bindings
// after it still run. Here 0 points at a destroyed object, 1 at an object without the component
// and 2 at nothing, while 3 is good and is the one call expected.
TEST_F(UiInput, BrokenBindingsAreLoggedAndSkipped) {
  auto* doomed = engine().createObject("Doomed");
  doomed->addComponent<UiProbe>();
  auto* b = button(canvas("Canvas"), "Go", {500, 500});
  bind(b, doomed, "UiProbe", "Ping");
  bind(b, engine().createObject("Bare"), "UiProbe", "Ping");  // lacks the component
  bind(b, nullptr, "UiProbe", "Ping");
  bind(b, target, "UiProbe", "Add", 1);
  engine().destroy(doomed);
  // Runs a frame after the destroy, so the click meets a target that is already gone. The handle
  // in the binding has to notice this rather than lead to a dead object.
  step();
  tap({500, 500});
  EXPECT_EQ(takeCalls(), Calls{"Target.Add(1)"});
  EXPECT_TRUE(loggedContaining("Button Canvas/Go: onClick[0] UiProbe.Ping: the target is gone; skipped"));
  EXPECT_TRUE(loggedContaining("onClick[1]: Bare has no UiProbe; skipped"));
  EXPECT_TRUE(loggedContaining("onClick[2] UiProbe.Ping: the target is gone"));
}

// What takes a press where several elements overlap at (500, 500).
struct OverlapCase {
  const char* what;
  // Called after Under is bound to Add(1) and before the tap, so a case can add rivals or
  // rearrange what is there. A rival's argument differs from 1, which makes the log tell who was
  // clicked.
  std::function<void(UiFixture&, SceneObject* target, SceneObject* root, Button* under)> build;
  // An empty list means that something took the press without any click coming of it.
  Calls expected;
  friend void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.what; }
};

class Overlaps : public UiInput, public testing::WithParamInterface<OverlapCase> {};

TEST_P(Overlaps, OnlyTheTopmostTakesThePress) {
  const OverlapCase& c = GetParam();
  auto* root = canvas("Canvas");
  auto* under = button(root, "Under", {500, 500});
  bind(under, target, "UiProbe", "Add", 1);
  c.build(*this, target, root, under);
  tap({500, 500});
  EXPECT_EQ(takeCalls(), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Overlaps,
    testing::Values(
        OverlapCase{"a later sibling button",
                    [](UiFixture& f, SceneObject* t, SceneObject* root, Button*) {
                      // This box spans 420 to 620 by 470 to 570, so (500, 500) lies in both
                      // buttons and the later sibling wins.
                      f.bind(f.button(root, "Over", {520, 520}), t, "UiProbe", "Add", 2);
                    },
                    {"Target.Add(2)"}},
        OverlapCase{"an earlier sibling button is beneath",
                    [](UiFixture& f, SceneObject* t, SceneObject* root, Button* under) {
                      auto* early = f.button(root, "Early", {520, 520});
                      f.bind(early, t, "UiProbe", "Add", 2);
                      // Detaching and attaching again moves an object to the end of its parent's
                      // children. Doing it to Early and then to Under leaves the order Early,
                      // Under, which puts Under on top.
                      early->object().setParent(nullptr);
                      early->object().setParent(root);  // now after Under
                      under->object().setParent(nullptr);
                      under->object().setParent(root);  // and Under after it again
                    },
                    {"Target.Add(1)"}},
        OverlapCase{"a button on a higher canvas made earlier",
                    [](UiFixture& f, SceneObject* t, SceneObject* root, Button*) {
                      auto* top = f.canvas("Top", 5);
                      f.bind(f.button(top, "High", {500, 500}), t, "UiProbe", "Add", 5);
                      // Order 1 is still below the other canvas's 5, so the higher number decides
                      // even when neither canvas is at the default 0.
                      root->getComponent<Canvas>()->sortingOrder = 1;
                    },
                    {"Target.Add(5)"}},
        OverlapCase{"a button on a lower canvas made later",
                    [](UiFixture& f, SceneObject* t, SceneObject*, Button*) {
                      f.bind(f.button(f.canvas("Low", -1), "Low", {500, 500}), t, "UiProbe", "Add", 9);
                    },
                    {"Target.Add(1)"}},
        OverlapCase{"a panel background that blocks input",
                    [](UiFixture& f, SceneObject*, SceneObject* root, Button*) {
                      // The panel has no button, yet its image takes the press, so Under gets
                      // nothing. The decoration case below adds an image of the same size but
                      // leaves the flag alone, and there the press passes through.
                      f.element(root, "Panel", {500, 500}, {400, 400})->addComponent<Image>()->raycastTarget = true;
                    },
                    {}},
        OverlapCase{"a decoration that does not block",
                    [](UiFixture& f, SceneObject*, SceneObject* root, Button*) {
                      f.element(root, "Glow", {500, 500}, {400, 400})->addComponent<Image>();
                      f.element(root, "Caption", {500, 500}, {400, 400})->addComponent<Text>()->setText("Go");
                    },
                    {"Target.Add(1)"}},
        OverlapCase{"an inactive button",
                    [](UiFixture& f, SceneObject* t, SceneObject* root, Button*) {
                      auto* b = f.button(root, "Hidden", {500, 500});
                      f.bind(b, t, "UiProbe", "Add", 2);
                      b->object().setActive(false);
                    },
                    {"Target.Add(1)"}},
        OverlapCase{"a disabled button component",
                    [](UiFixture& f, SceneObject* t, SceneObject* root, Button*) {
                      auto* b = f.button(root, "Off", {500, 500});
                      f.bind(b, t, "UiProbe", "Add", 2);
                      // Disabling the component takes the button out of hit testing, and its image
                      // does not block either, so the press reaches Under. Clearing interactable
                      // in the next case is different: the button still takes the press but does
                      // not click.
                      b->setEnabled(false);
                    },
                    {"Target.Add(1)"}},
        OverlapCase{"a button that is not interactable blocks without clicking",
                    [](UiFixture& f, SceneObject* t, SceneObject* root, Button*) {
                      auto* b = f.button(root, "Locked", {500, 500});
                      f.bind(b, t, "UiProbe", "Add", 2);
                      b->interactable = false;
                    },
                    {}},
        OverlapCase{"the button's own icon with raycastTarget",
                    [](UiFixture& f, SceneObject*, SceneObject*, Button* under) {
                      // The point (100, 50) is the middle of Under's 200x100 box, so the icon lies
                      // exactly at the tap. A hit on a child image counts as a press on the button
                      // above it in the tree.
                      auto* icon = f.element(&under->object(), "Icon", {100, 50}, {50, 50});
                      icon->addComponent<Image>()->raycastTarget = true;
                    },
                    {"Target.Add(1)"}},
        OverlapCase{"a disabled canvas above",
                    [](UiFixture& f, SceneObject* t, SceneObject*, Button*) {
                      auto* top = f.canvas("Top", 5);
                      f.bind(f.button(top, "High", {500, 500}), t, "UiProbe", "Add", 5);
                      // Turning off the canvas removes its whole content from hit testing,
                      // whatever its sorting order.
                      top->getComponent<Canvas>()->setEnabled(false);
                    },
                    {"Target.Add(1)"}}));

// A click needs the press and the release over the same button. What the pointer crosses in
// between does not matter, so the second half leaves A, visits B and still clicks A.
TEST_F(UiInput, PressOnOneButtonAndReleaseOnAnotherIsNoClick) {
  auto* root = canvas("Canvas");
  auto* a = button(root, "A", {300, 300});
  auto* b = button(root, "B", {800, 300});
  bind(a, target, "UiProbe", "Add", 1);
  bind(b, target, "UiProbe", "Add", 2);
  pointerDown({300, 300});
  step();
  pointerMove({800, 300});
  step();
  pointerUp();
  step();
  EXPECT_TRUE(takeCalls().empty());
  // Leaving and coming back before the release is still a click.
  pointerDown({300, 300});
  step();
  pointerMove({800, 300});
  step();
  // The move and the release share a frame, so the release has to be judged at the new position
  // (310, 310) and not at the last one stepped, which was over B.
  pointerMove({310, 310});
  pointerUp();
  step();
  EXPECT_EQ(takeCalls(), Calls{"Target.Add(1)"});
}

// Both edges arrive before a single step. Code that looked just at whether the pointer is down
// would miss this click.
TEST_F(UiInput, PressAndReleaseInOneFrameIsAClick) {
  auto* b = button(canvas("Canvas"), "Go", {500, 500});
  bind(b, target, "UiProbe", "Add", 4);
  pointerDown({500, 500});
  pointerUp();
  step();
  EXPECT_EQ(takeCalls(), Calls{"Target.Add(4)"});
}

// The centre reported for an element must be a point that hits it, since other tests tap there. On
// a 960x540 screen the scale is 0.5, so (1500, 200) becomes (750, 100). The miss at (1500, 300) is
// 100 above the centre of a box reaching 30 up.
TEST_F(UiInput, HitTestAndScreenCentreAgree) {
  auto* root = canvas("Canvas");
  auto* b = button(root, "Go", {1500, 200}, {100, 60});
  EXPECT_EQ(ui().screenCenter(b->object()), Vec2(1500, 200));
  EXPECT_EQ(ui().hitTest(ui().screenCenter(b->object())), &b->object());
  EXPECT_EQ(ui().hitTest({1500, 300}), nullptr);
  engine().setScreenSize(960, 540);
  EXPECT_EQ(ui().screenCenter(b->object()), Vec2(750, 100));
  EXPECT_EQ(ui().hitTest({750, 100}), &b->object());
}

// Normal UI presses are seen by game code as they are: only modal canvases hide the pointer.
TEST_F(UiInput, GameSeesButtonPressesOutsideModalOverlays) {
  button(canvas("Canvas"), "Go", {500, 500});
  tap({500, 500});
  // A tap takes two frames, so the press is in the next-to-last entry and the release in the last.
  ASSERT_GE(probe->seen.size(), 2u);
  EXPECT_TRUE(probe->seen[probe->seen.size() - 2].pressed);
  EXPECT_TRUE(probe->seen.back().released);
}

class Modal : public UiInput {
 protected:
  // A game button, and a modal card with a close control over the whole screen.
  void SetUp() override {
    game = button(canvas("Hud"), "Shoot", {500, 500});
    bind(game, target, "UiProbe", "Add", 1);
    card = canvas("Card", 100, true);
    // The panel covers x 560 to 1360 and y 240 to 840. That leaves (500, 500), the centre of the
    // game button, outside the panel but still under the modal canvas.
    auto* panel = element(card, "Panel", {960, 540}, {800, 600});
    panel->addComponent<Image>()->raycastTarget = true;
    close = button(panel, "Close", {760, 560}, {60, 60});
    bind(close, card, "SceneObject", "SetActive", 0);
    closeAt = ui().screenCenter(close->object());
    pointerMove({100, 100});
    step();  // the game saw (100, 100) last
    // Tests begin with the card hidden and, after one more frame, an empty record, so anyPress
    // looks at nothing but the test's own frames.
    card->setActive(false);
    step();
    probe->seen.clear();
  }
  // Needs at least one step since SetUp, which leaves the list empty.
  UiProbe::Seen last() const { return probe->seen.back(); }
  // Looks through the whole record, not just the last frame, so a press that leaked for a single
  // frame is still found.
  bool anyPress() const {
    for (auto& s : probe->seen)
      if (s.pressed || s.released || s.down) return true;
    return false;
  }
  Button* game = nullptr;
  Button* close = nullptr;
  SceneObject* card = nullptr;
  Vec2 closeAt;
};

TEST_F(Modal, MasksThePointerAndBlocksWhatIsBeneath) {
  pointerMove({200, 200});
  step();
  EXPECT_EQ(last().position, Vec2(200, 200));
  // The game last saw (200, 200), and the real pointer moves on to (500, 500) in the same frame
  // the card opens. The old position must hold from that very frame.
  card->setActive(true);
  pointerMove({500, 500});
  step();
  EXPECT_TRUE(ui().pointerMasked());
  EXPECT_EQ(last().position, Vec2(200, 200)) << "frozen where the game last saw it";
  tap({500, 500});  // on the game's button, outside the card's panel
  EXPECT_FALSE(anyPress());
  EXPECT_TRUE(takeCalls().empty());
  // The game button is at this point, but the search stops at the modal canvas and finds nothing
  // there.
  EXPECT_EQ(ui().hitTest({500, 500}), nullptr);
}

// Closing the card with its own control: the game sees neither the press nor
// the release, even though the card is gone by the release's frame.
TEST_F(Modal, ClosingPressNeverReachesTheGame) {
  card->setActive(true);
  step();
  pointerDown(closeAt);
  step();
  pointerUp();
  step();
  // The release itself hides the card, before that frame's updates. The mask therefore has to
  // outlast the card until the frame is over, or the probe would record the release.
  EXPECT_FALSE(card->activeSelf());
  EXPECT_FALSE(anyPress());
  // One further frame without a press lifts the mask.
  step();
  EXPECT_FALSE(ui().pointerMasked());
  tap({500, 500});  // afterwards the game and its UI get presses again
  EXPECT_EQ(takeCalls(), Calls{"Target.Add(1)"});
  EXPECT_TRUE(probe->seen[probe->seen.size() - 2].pressed);
}

// A press that began on the card stays the card's after code closes it.
TEST_F(Modal, PressHeldAcrossTheCardClosingStaysHidden) {
  card->setActive(true);
  step();
  pointerDown({500, 500});
  step();
  card->setActive(false);
  pointerMove({600, 600});
  // Three frames pass with the card gone and the pointer still down. The mask follows the press
  // here, not the card, and the move to (600, 600) stays hidden too.
  step(3);
  EXPECT_TRUE(ui().pointerMasked());
  pointerUp();
  step();
  EXPECT_FALSE(anyPress());
  EXPECT_EQ(last().position, Vec2(100, 100));
  EXPECT_TRUE(takeCalls().empty()) << "nor does the release click what is beneath";
  // The frame of the release is still masked, so the game catches up with the real position one
  // frame later.
  step();
  EXPECT_EQ(last().position, Vec2(600, 600));
}

// Destroying the card must free the pointer just as hiding it does, so no mask may hang on to the
// dead canvas.
TEST_F(Modal, DestroyedCardStopsMasking) {
  card->setActive(true);
  step();
  engine().destroy(card);
  step();
  tap({500, 500});
  EXPECT_EQ(takeCalls(), Calls{"Target.Add(1)"});
}

// The reverse order: the game sees the press begin, then the card opens over it. From then on the
// probe reads the pointer as up, but gets no release for the press it saw, and the button pressed
// earlier does not click.
TEST_F(Modal, PressBeforeTheCardOpensIsHiddenWhileItIsUp) {
  pointerDown({500, 500});
  step();
  EXPECT_TRUE(last().down);
  card->setActive(true);
  step();
  EXPECT_FALSE(last().down);
  pointerUp();
  step();
  EXPECT_FALSE(last().released);
  EXPECT_TRUE(takeCalls().empty()) << "the release came while the card covered the button";
}

}  // namespace
