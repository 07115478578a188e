/*
 * Runs the input system inside an engine and checks what game code and UI buttons get from it.
 * Input comes in as a script, as pushed events or as SDL events; a probe component copies the
 * engine's pointer, key and focus state in its update, and the tests look that up by frame after
 * stepping. Frames count from 0 and scripts name them, so the number of steps taken before and
 * after a script is set matters. A recorder can be attached to write down the input that was
 * taken, for replay in a second engine.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "EngineFixture.h"
#include "engine/data/Fields.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Platform.h"
#include "engine/store/PersistentStore.h"
#include "engine/render/ui/Button.h"
#include "engine/render/ui/Canvas.h"
#include "engine/render/ui/Image.h"
#include "engine/render/ui/RectTransform.h"
#include "engine/render/ui/UISystem.h"

using namespace engine;
using K = InputEvent::Kind;

namespace {

// Keeps what game code saw of the pointer each frame, and the calls it got.
class PointerProbe : public Component {
  QUIVER_COMPONENT(PointerProbe)
 public:
  // The defaulted comparison covers the members one by one, positions exactly, so whole runs can
  // be compared as vectors.
  struct Seen {
    uint64_t frame;
    bool pressed, released, down;
    Vec2 position;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  std::vector<int> adds;
  int pings = 0;
  std::vector<std::vector<std::string>> keys;
  std::vector<std::pair<bool, bool>> focusChanges;  // lost, gained

  void Add(int v) { adds.push_back(v); }
  void Ping() { ++pings; }
  // Adds one entry to each list per update, so the lists stay in step: with a probe that is active
  // from the start, index 2 is frame 2.
  void update() override {
    const Pointer& p = engine().pointer();
    seen.push_back({engine().time().frameCount, p.pressedThisFrame, p.releasedThisFrame, p.down, p.position});
    const Keys& k = engine().keys();
    keys.push_back(k.pressedThisFrame);
    focusChanges.emplace_back(k.focusLostThisFrame, k.focusGainedThisFrame);
  }
  // Script calls find operations by these names, so a method left out here cannot be reached by a
  // call line.
  static void describe(TypeBuilder<PointerProbe>& t) { t.op("Add", &PointerProbe::Add).op("Ping", &PointerProbe::Ping); }
};

class InputSystemTest : public testing_support::EngineFixture {
 protected:
  // The probe's type is registered so that call lines can look it up by name.
  InputSystemTest() {
    TypeRegistry::instance().add<PointerProbe>();
    addSystems();
  }
  // Both pointers belong to the current engine, so this must run again whenever the engine is
  // replaced.
  void addSystems() {
    input_ = &engine().addSystem(std::make_unique<InputSystem>());
    engine().addSystem(std::make_unique<UISystem>());
    probe_ = engine().createObject("Probe")->addComponent<PointerProbe>();
  }
  // A second run in this test, from frame 0.
  void freshEngine() {
    // The old engine is destroyed before the new one is built, so the two do not exist at once;
    // assigning directly would build the new one first. Until addSystems runs, input_ and probe_
    // point at destroyed objects.
    engine_.reset();
    engine_ = std::make_unique<Engine>();
    engine().addSystem(std::make_unique<PersistentStore>());
    engine().addSystem(std::make_unique<Platform>());
    addSystems();
  }
  ~InputSystemTest() override {
    // Done in the destructor so that files go even when a fatal assertion ends a test early.
    // Removing a file that was not created is no error.
    for (auto& p : files_) std::filesystem::remove(p);
  }

  // A fatal assertion here leaves this helper but not the calling test, which then runs on without
  // the new script.
  void play(const std::string& text) {
    std::string error;
    auto script = InputScript::parse(text, error);
    ASSERT_TRUE(script) << error;
    input_->setScript(std::move(*script));
  }
  std::string tempFile(const std::string& name) {
    // The path is listed for removal before anything is written to it.
    files_.push_back(std::filesystem::temp_directory_path() /
                     ("quiver-input-" + std::to_string(::getpid()) + "-" + name));
    return files_.back().string();
  }
  // A canvas with one button centred at `centre` (reference pixels).
  Button* button(const std::string& name, Vec2 centre) {
    // The first button makes the canvas and later ones share it.
    SceneObject* canvas = engine().findByPath("Canvas");
    if (!canvas) {
      canvas = engine().createObject("Canvas");
      canvas->addComponent<Canvas>();
    }
    SceneObject* o = engine().createObject(name, canvas);
    auto* rt = o->addComponent<RectTransform>();
    // With both anchors at the canvas's bottom-left corner, the position is an offset from that
    // corner and the size is absolute: a centre of (300, 200) gives a button from 200 to 400
    // across and 150 to 250 up.
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = centre;
    rt->sizeDelta = {200, 100};
    o->addComponent<Image>();
    return o->addComponent<Button>();
  }
  // The result refers into a list that grows with each frame, so use it before stepping again. A
  // missing frame is a failure, and a static blank entry keeps the reference valid.
  const PointerProbe::Seen& seenAt(uint64_t frame) {
    for (auto& s : probe_->seen)
      if (s.frame == frame) return s;
    static PointerProbe::Seen none{};
    ADD_FAILURE() << "no frame " << frame;
    return none;
  }

  InputSystem* input_ = nullptr;
  PointerProbe* probe_ = nullptr;
  std::vector<std::filesystem::path> files_;
};

TEST_F(InputSystemTest, EventsReachTheGameInTheirFrameAndInFileOrder) {
  play("1 move 5 6\n"
       "3 down 10 20\n"
       "3 up 30 40\n"
       "5 down 7 8\n"
       "6 move 9 9\n"
       "8 up 1 2\n");
  // Ten steps run frames 0 to 9, one past the last event. Frames without an event, such as 4, keep
  // the last position and clear the one-frame flags.
  step(10);
  using S = PointerProbe::Seen;
  EXPECT_EQ(seenAt(0), (S{0, false, false, false, {0, 0}}));
  EXPECT_EQ(seenAt(1), (S{1, false, false, false, {5, 6}}));
  // A press and a release in one frame: both seen, at the last position.
  EXPECT_EQ(seenAt(3), (S{3, true, true, false, {30, 40}}));
  EXPECT_EQ(seenAt(4), (S{4, false, false, false, {30, 40}}));
  EXPECT_EQ(seenAt(5), (S{5, true, false, true, {7, 8}}));
  EXPECT_EQ(seenAt(6), (S{6, false, false, true, {9, 9}}));
  EXPECT_EQ(seenAt(8), (S{8, false, true, false, {1, 2}}));
  EXPECT_TRUE(input_->scriptFinished());
}

TEST_F(InputSystemTest, ClickPressesTheObjectsCentreAndReleasesInTheNextFrame) {
  Button* play = button("Play", {300, 200});
  std::vector<uint64_t> clickedIn;
  // The button fires on release, so a click written for frame 2 is heard in frame 3.
  play->addListener([&] { clickedIn.push_back(engine().time().frameCount); });
  const std::string rec = tempFile("click.txt");
  auto recorder = std::make_unique<InputRecorder>();
  std::string error;
  ASSERT_TRUE(recorder->open(rec, error)) << error;
  input_->setRecorder(std::move(recorder));
  // The local button variable hides the method of the same name, hence this->.
  this->play("2 click Canvas/Play\n");
  step(5);
  EXPECT_EQ(clickedIn, std::vector<uint64_t>{3});
  EXPECT_TRUE(seenAt(2).pressed);
  EXPECT_TRUE(seenAt(3).released);
  EXPECT_EQ(seenAt(3).position, Vec2(300, 200));

  // The recording holds the press and release themselves.
  input_->setRecorder(nullptr);
  auto script = InputScript::load(rec, error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->events.size(), 2u);
  // The click line is turned into pointer events before it is recorded, so a replay does not have
  // to find the button again.
  EXPECT_EQ(script->events[0], InputEvent::pointer(2, K::Down, {300, 200}));
  EXPECT_EQ(script->events[1], InputEvent::pointer(3, K::Up, {300, 200}));
}

TEST_F(InputSystemTest, ClickOnAMissingObjectIsLoggedAndSkipped) {
  play("1 click Canvas/Nothing\n2 click #999\n");
  step(4);
  EXPECT_TRUE(loggedContaining("no object \"Canvas/Nothing\" to click"));
  EXPECT_TRUE(loggedContaining("no object \"#999\" to click"));
  // The whole run is searched because a click's release would come one frame after its press.
  for (auto& s : probe_->seen) EXPECT_FALSE(s.pressed || s.released);
}

TEST_F(InputSystemTest, CallReachesOneObjectOrEveryActiveCarrier) {
  SceneObject* a = engine().createObject("A");
  auto* pa = a->addComponent<PointerProbe>();
  SceneObject* off = engine().createObject("Off");
  auto* poff = off->addComponent<PointerProbe>();
  off->setActive(false);
  SceneObject* child = engine().createObject("Child", a);
  auto* pchild = child->addComponent<PointerProbe>();

  // Ids are given out at run time, so they are put into the text here. The three calls in frame 4
  // fail in different ways, and the one in frame 5 shows that the script carries on after them.
  // Switching A off comes last, since an inactive object would miss the call to "*".
  play("1 call A PointerProbe Add 5\n"
       "1 call A/Child PointerProbe Ping\n"
       "2 call * PointerProbe Add 7\n"
       "3 call #" + std::to_string(off->id()) + " PointerProbe Add -1\n"
       "4 call Nobody PointerProbe Ping\n"
       "4 call A PointerProbe Fly\n"
       "4 call A Unknown Ping\n"
       "5 call #" + std::to_string(a->id()) + " SceneObject SetActive 0\n");
  step(7);
  // A gets 5 by name and 7 through "*"; the other active probes get just the 7.
  EXPECT_EQ(pa->adds, (std::vector<int>{5, 7}));
  EXPECT_EQ(pchild->adds, std::vector<int>{7});
  EXPECT_EQ(pchild->pings, 1);
  EXPECT_EQ(probe_->adds, std::vector<int>{7});
  // An inactive object is not among "*", but can be named.
  EXPECT_EQ(poff->adds, std::vector<int>{-1});
  EXPECT_TRUE(loggedContaining("no object \"Nobody\" to call"));
  EXPECT_TRUE(loggedContaining("PointerProbe has no operation \"Fly\""));
  EXPECT_TRUE(loggedContaining("unknown component type \"Unknown\""));
  EXPECT_FALSE(a->activeSelf());
}

TEST_F(InputSystemTest, ARecordingReplaysToTheSameFrames) {
  button("Play", {960, 540});
  const std::string rec = tempFile("replay.txt");
  auto recorder = std::make_unique<InputRecorder>();
  std::string error;
  ASSERT_TRUE(recorder->open(rec, error)) << error;
  input_->setRecorder(std::move(recorder));
  // Window events and script lines together, as a real run takes them.
  play("1 click Canvas/Play\n4 call Probe PointerProbe Add 3\n");
  // Pushed events carry frame 0 here even when they are pushed later. They are taken in the next
  // step, and the recording must hold the frame in which that happened, or the replay would
  // differ: this move runs in frame 0, the press in 1, and the last two in 2.
  input_->push(InputEvent::pointer(0, K::Move, {1, 2}));
  step(1);
  input_->push(InputEvent::pointer(0, K::Down, {100, 100}));
  step(1);
  input_->push(InputEvent::pointer(0, K::Move, {120, 90}));
  input_->push(InputEvent::pointer(0, K::Up, {140, 80}));
  step(6);
  // Copied now, because freshEngine destroys the probe that holds them.
  const auto firstRun = probe_->seen;
  const auto firstAdds = probe_->adds;
  input_->setRecorder(nullptr);

  freshEngine();
  auto script = InputScript::load(rec, error);
  ASSERT_TRUE(script) << error;
  button("Play", {960, 540});
  input_->setScript(std::move(*script));
  // One step, one step and six make eight, the length of the first run, so the lists can match
  // entry for entry.
  step(8);
  ASSERT_EQ(probe_->seen.size(), firstRun.size());
  EXPECT_EQ(probe_->seen, firstRun);
  EXPECT_EQ(probe_->adds, firstAdds);
}

TEST_F(InputSystemTest, WindowEventsBecomePixelsFromTheBottomLeft) {
  // A window of 960x540 points drawn at 1920x1080 pixels.
  input_->setWindowGeometry(960, 540, 1920, 1080);
  SDL_Event ev{};
  ev.type = SDL_MOUSEBUTTONDOWN;
  ev.button.button = SDL_BUTTON_LEFT;
  ev.button.x = 100;
  ev.button.y = 40;
  EXPECT_TRUE(input_->handleSdlEvent(ev));
  step();
  EXPECT_TRUE(seenAt(0).pressed);
  // SDL counts y down from the top in window points. At two pixels per point, x is 100 * 2 = 200
  // and y is (540 - 40) * 2 = 1000.
  EXPECT_EQ(seenAt(0).position, Vec2(200, 1000));

  // A mouse copy of a touch and other buttons are not the pointer.
  ev.button.which = SDL_TOUCH_MOUSEID;
  ev.type = SDL_MOUSEBUTTONUP;
  EXPECT_FALSE(input_->handleSdlEvent(ev));
  ev.button.which = 0;
  ev.button.button = SDL_BUTTON_RIGHT;
  EXPECT_FALSE(input_->handleSdlEvent(ev));
  ev.button.button = SDL_BUTTON_LEFT;
  ev.button.x = 480;
  ev.button.y = 270;
  EXPECT_TRUE(input_->handleSdlEvent(ev));
  step();
  EXPECT_TRUE(seenAt(1).released);
  EXPECT_EQ(seenAt(1).position, Vec2(960, 540));

  // Fingers: the first one is the pointer, a second is ignored.
  SDL_Event f{};
  f.type = SDL_FINGERDOWN;
  f.tfinger.fingerId = 7;
  // Finger positions are fractions of the window: x is 0.25 * 1920 = 480, and y, flipped, is (1 -
  // 0.25) * 1080 = 810.
  f.tfinger.x = 0.25f;
  f.tfinger.y = 0.25f;
  EXPECT_TRUE(input_->handleSdlEvent(f));
  SDL_Event g = f;
  g.tfinger.fingerId = 8;
  g.tfinger.x = 0.9f;
  // The second finger is reported as handled but must change nothing: its place at 0.9 does not
  // move the pointer, and lifting it does not end the first finger's press.
  EXPECT_TRUE(input_->handleSdlEvent(g));
  g.type = SDL_FINGERUP;
  EXPECT_TRUE(input_->handleSdlEvent(g));
  step();
  EXPECT_EQ(seenAt(2), (PointerProbe::Seen{2, true, false, true, {480, 810}}));
  f.type = SDL_FINGERUP;
  f.tfinger.x = 0.5f;
  EXPECT_TRUE(input_->handleSdlEvent(f));
  step();
  EXPECT_EQ(seenAt(3), (PointerProbe::Seen{3, false, true, false, {960, 810}}));
}

TEST_F(InputSystemTest, KeysAndFocusReachTheEngineForOneFrame) {
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.keysym.sym = SDLK_ESCAPE;
  EXPECT_TRUE(input_->handleSdlEvent(k));
  k.key.keysym.sym = SDLK_p;
  EXPECT_TRUE(input_->handleSdlEvent(k));
  k.key.repeat = 1;  // a held key repeats: not a new press
  EXPECT_FALSE(input_->handleSdlEvent(k));
  SDL_Event w{};
  w.type = SDL_WINDOWEVENT;
  w.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  EXPECT_TRUE(input_->handleSdlEvent(w));
  // Frames 0 and 1: the key and focus flags last for the first of them, while focused stays false
  // until focus is gained.
  step(2);
  EXPECT_FALSE(engine().keys().focused);
  play("2 focus lost\n2 key Escape\n3 focus gained\n");  // losing it again changes nothing
  step(2);
  EXPECT_TRUE(engine().keys().focused);
  using Names = std::vector<std::string>;
  // The row is the frame number. Focus is already lost when frame 2 says so again, so that frame
  // reports no change.
  EXPECT_EQ(probe_->keys, (std::vector<Names>{{"Escape", "P"}, {}, {"Escape"}, {}}));
  EXPECT_EQ(probe_->focusChanges, (std::vector<std::pair<bool, bool>>{{true, false}, {false, false}, {false, false},
                                                               {false, true}}));
}

TEST_F(InputSystemTest, APressOnABarBesideTheViewIsDroppedWithItsRelease) {
  // A 1000x1000 screen whose view is the middle band 1000 x 500, from y = 250.
  input_->setView(0, 250, 1000, 500);
  // The view covers y from 250 to 750, and its pixels start at its own bottom edge. The first
  // press, at 100, is below it; the move to 400 becomes 400 - 250 = 150. The last release, at 900,
  // becomes 650, above the view's height of 500, and still counts because its press began inside.
  play("0 down 500 100\n1 move 500 400\n2 up 500 400\n3 down 500 400\n4 up 500 900\n");
  step(5);
  EXPECT_EQ(seenAt(0), (PointerProbe::Seen{0, false, false, false, {0, 0}})) << "on the bar: nothing";
  EXPECT_EQ(seenAt(1).position, Vec2(500, 150)) << "moves go on, in the view's pixels";
  EXPECT_FALSE(seenAt(2).released) << "the release of the press on the bar is dropped too";
  EXPECT_EQ(seenAt(3), (PointerProbe::Seen{3, true, false, true, {500, 150}}));
  EXPECT_EQ(seenAt(4), (PointerProbe::Seen{4, false, true, false, {500, 650}})) << "a release over a bar ends the press";
}

}  // namespace
