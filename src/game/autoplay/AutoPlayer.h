#pragma once
// A player that plays the game by itself, for soaks, balance figures and
// demonstrations. It looks at the scene as a player looks at the screen (where
// the enemies, pickups and controls are, what the labels would say) and
// answers only with pointer events: presses, drags and releases, and clicks
// made of a press and a release on a control that can be seen. The program
// hands those events to the input system exactly as it hands on a window's,
// so they are recorded and replayed like a person's.
//
// It accepts the consent, starts matches, closes the hint and advertisement
// cards, shoots at living enemy archers, runners and pickups with a computed
// ballistic aim blurred by an error that grows as the skill falls, jumps or
// sits now and then, pauses and resumes (now and then going home to the
// menu), buys and wears what it can afford in the shop, watches a rewarded
// video now and then, and replays after each game over.
//
// All its chance comes from its own generator, seeded from the run's seed, so
// the game's own random numbers are the same as in a run without it.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/input/InputScript.h"

namespace engine {
class Engine;
class SceneObject;
class Transform;
}  // namespace engine

namespace game {

class Controil;
class Uimanager;

class AutoPlayer {
 public:
  // One match: from play starting with a living archer to the archer's death
  // (or leaving the match for the menu, or the end of the run).
  struct Match {
    enum class End { Playing, Died, Left };
    int number = 0;     // from 1
    double start = 0;   // game time, seconds
    double end = 0;
    int kills = 0;
    End how = End::Playing;
    double seconds() const { return end - start; }
  };

  // `skill` from 0 to 1 (clamped): 1 aims as well as the game allows.
  AutoPlayer(float skill, uint32_t seed);

  // The pointer events for the coming frame (numbered engine.time().frameCount),
  // decided on the scene as the last frame left it. Reads the scene, never
  // changes it.
  std::vector<engine::InputEvent> plan(engine::Engine& engine);

  // Matches that ended since the last call and can change no more (the next
  // one has begun, or the scene or the run has ended), for a running report.
  std::vector<Match> takeEnded();
  // The run ends: the match in progress is closed as it stands.
  void finish(engine::Engine& engine);

  const std::vector<Match>& matches() const { return matches_; }
  int kills() const;
  double longestMatch() const;
  float skill() const { return skill_; }

  // "autoplay: <M> matches, <K> kills, <S> s longest match, <N> objects at the end"
  std::string summary(size_t objectsAtEnd) const;
  static std::string describe(const Match& m);

 private:
  struct Pending {
    uint64_t frame;
    engine::InputEvent event;
  };
  // A thing to shoot at: where it will be `t` seconds from now.
  struct Target {
    uint64_t id = 0;
    int priority = 0;  // lower first
    float distance = 0;
    std::function<engine::Vec2(float t)> at;
    bool oneArrowAtATime = true;
  };
  struct Aim {
    float angle = 0;   // world degrees of the shot line
    float factor = 0;  // the draw's speed factor, 1 to 11
    float flight = 0;  // seconds from release to the target
  };

  void observe(engine::Engine& e);
  void decide(engine::Engine& e);
  bool handleCard(engine::Engine& e);
  bool handlePause(engine::Engine& e);
  bool handleMenu(engine::Engine& e);
  bool handleShop(engine::Engine& e);
  void play(engine::Engine& e, Controil& archer);
  bool shoot(engine::Engine& e, Controil& archer);
  std::vector<Target> targets(engine::Engine& e, const Controil& archer) const;
  std::optional<Aim> solve(engine::Engine& e, const Controil& archer, const Target& t, float lead,
                           float factor) const;

  // True once `what` has been in view for a human reaction time.
  bool noticed(engine::Engine& e, const std::string& what);
  // A control a player can press: shown, and not covered by anything else.
  bool visible(engine::Engine& e, const engine::SceneObject* control) const;
  bool click(engine::Engine& e, const engine::SceneObject* control);
  bool clickPath(engine::Engine& e, const std::string& path);
  void press(uint64_t frame, engine::InputEvent::Kind kind, engine::Vec2 pixel);
  void rest(engine::Engine& e, float seconds);  // no new decision for this long (real time)
  float gauss();

  float skill_;
  engine::Random random_;
  std::vector<Pending> pending_;
  uint64_t frame_ = 0;
  double restUntil_ = 0;

  std::string noticed_;
  double noticedAt_ = 0;
  float reaction_ = 0;

  // What the current card, pause and menu visit were decided to end with.
  bool skipThisVideo_ = false;
  bool leaveThisPause_ = false;
  double pauseFor_ = 0;
  std::vector<std::string> menuPlan_;
  bool inMenu_ = false;
  std::vector<std::string> shopPlan_;
  bool inShop_ = false;
  int menuVisits_ = 0;

  // The match in play and its pacing, on game time.
  std::vector<Match> matches_;
  size_t reported_ = 0;
  bool matchOpen_ = false;      // the last match may still gain kills
  engine::Handle<Uimanager> matchUi_;
  engine::Handle<engine::SceneObject> matchArcher_;
  double nextShot_ = 0, nextPose_ = 0, nextPause_ = 0, poseUntil_ = 0;
  std::map<uint64_t, double> busyUntil_;  // target id → when the arrow in flight arrives
};

}  // namespace game
