#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "TempAssets.h"
#include "TestTypes.h"
#include "engine/data/Loader.h"
#include "engine/data/Operations.h"

using namespace engine;

namespace {

std::vector<std::string> gEvents;

// Schedules a delayed call and a timed sequence at start, and records what
// ran; `switchTo` asks for scene switches from its frame tick.
class Timer : public Component {
  QUIVER_COMPONENT(Timer)
 public:
  float delay = 0.5f;
  std::vector<std::string> switchTo;
  static void describe(TypeBuilder<Timer>& t) { t.field("delay", &Timer::delay).field("switchTo", &Timer::switchTo); }
  void start() override {
    invoke("Ring", delay, [this] { gEvents.push_back(object().name() + ".Ring"); });
    startRoutine(sequence());
  }
  Routine sequence() {
    co_await wait(delay);
    gEvents.push_back(object().name() + ".Sequence");
  }
  void update() override {
    for (auto& s : switchTo) engine().loadScene(s);
    if (!switchTo.empty()) gEvents.push_back(object().name() + ".Asked");
    switchTo.clear();
  }
  void onDestroy() override { gEvents.push_back(object().name() + ".Destroyed"); }
};

class SceneSwitch : public testing_support::EngineFixture {
 protected:
  SceneSwitch() {
    gEvents.clear();
    datatest::registerTestTypes();
    TypeRegistry::instance().add<Timer>();
    assets.write("scenes/menu.json", R"({"objects": [
      {"name": "Music", "keep": true, "tag": "music", "components": [{"type": "Timer", "delay": 2}]},
      {"name": "Board", "components": [{"type": "Timer", "delay": 0.5}]},
      {"name": "Service"}]})");
    assets.write("scenes/game.json", R"({"objects": [{"name": "Arena", "components": [{"type": "Timer"}]}]})");
    assets.write("scenes/shop.json", R"({"objects": [{"name": "Counter"}]})");
    installSceneLoader(engine());
  }
  bool saw(const std::string& e) const { return std::find(gEvents.begin(), gEvents.end(), e) != gEvents.end(); }
  testing_support::TempAssets assets;
};

TEST_F(SceneSwitch, ReloadKeepsKeptObjectsAndDropsTheOldScenesTimedWork) {
  ASSERT_EQ(engine().loadSceneNow("menu"), "");
  ASSERT_TRUE(callOperation(*engine().findByPath("Service"), "SceneObject", "DontDestroyOnLoad", std::nullopt));
  step(3);  // starts ran: Board's call is due at 0.5 s
  SceneObject* music = engine().findByPath("Music");
  SceneObject* service = engine().findByPath("Service");
  Handle<SceneObject> board(engine().findByPath("Board"));

  engine().loadScene("menu");  // asked between frames: done at the end of the next one
  EXPECT_TRUE(board);
  step();
  EXPECT_FALSE(board);
  EXPECT_TRUE(saw("Board.Destroyed"));
  EXPECT_FALSE(saw("Music.Destroyed"));
  // The kept objects are the same objects, and searches find them.
  EXPECT_EQ(engine().findByPath("Music"), music);
  EXPECT_EQ(engine().findWithTag("music"), music);
  EXPECT_EQ(engine().findByPath("Service"), service);
  // The reloaded scene made a second Music, which is not kept.
  int boards = 0, musics = 0;
  for (SceneObject* o : engine().allObjects()) {
    boards += o->name() == "Board";
    musics += o->name() == "Music";
  }
  EXPECT_EQ(boards, 1);
  EXPECT_EQ(musics, 2);

  gEvents.clear();
  stepSeconds(0.55f);
  // Only the new Board's timed work (started after the reload) has run; the
  // old Board's call and sequence were dropped with it.
  EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "Board.Ring"), 1);
  EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "Board.Sequence"), 1);
  stepSeconds(1.5f);
  EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "Music.Ring"), 2);  // the kept one's and the new one's
  EXPECT_EQ(engine().runningRoutineCount(), 0u);
}

TEST_F(SceneSwitch, RequestDuringAFrameTakesEffectAtItsEndAndTheLastWins) {
  ASSERT_EQ(loadSceneJson(R"({"objects": [
    {"name": "Asker", "components": [{"type": "Timer", "switchTo": ["shop", "game"]}]},
    {"name": "Witness", "components": [{"type": "Timer"}]}]})", "start"),
            "");
  Handle<SceneObject> witness(engine().findByPath("Witness"));
  step();
  // Both ticked in that frame (the switch waited for the frame's end), then went.
  EXPECT_TRUE(saw("Asker.Asked"));
  EXPECT_FALSE(witness);
  EXPECT_EQ(engine().activeSceneName(), "game");
  EXPECT_TRUE(engine().findByPath("Arena"));
  EXPECT_FALSE(engine().findByPath("Counter"));
  EXPECT_EQ(engine().sceneError(), "");
}

TEST_F(SceneSwitch, ByBuildIndexWithTheTimeScaleKept) {
  engine().setBuildScenes({"menu", "game"});
  engine().setTimeScale(0.5f);
  engine().loadScene(1);
  step();
  EXPECT_EQ(engine().activeSceneName(), "game");
  EXPECT_FLOAT_EQ(engine().timeScale(), 0.5f);
  EXPECT_TRUE(engine().findByPath("Arena"));
  engine().loadScene(7);
  step();
  EXPECT_TRUE(loggedContaining("no scene at build index 7"));
  EXPECT_EQ(engine().activeSceneName(), "game");
}

TEST_F(SceneSwitch, AFailedSwitchSaysWhy) {
  assets.write("scenes/broken.json", R"({"objects": [{"name": "X", "components": [{"type": "Timer", "delay": "x"}]}]})");
  ASSERT_EQ(engine().loadSceneNow("game"), "");
  engine().loadScene("broken");
  step();
  EXPECT_NE(engine().sceneError().find("broken.json: /objects/0/components/0/delay: expected a number"),
            std::string::npos)
      << engine().sceneError();
  EXPECT_TRUE(logged(engine().sceneError()));
  EXPECT_TRUE(engine().allObjects().empty());
}

}  // namespace
