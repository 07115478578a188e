#pragma once
#include <vector>

#include "engine/core/Singleton.h"
#include "engine/data/Fields.h"
#include "engine/render/ui/Image.h"
#include "engine/render/ui/Slider.h"
#include "engine/render/ui/Text.h"

namespace game {

class Controil;

// The match controller of the game scene: whether the match runs, the score and
// its labels, the hit-point bar, the start of play with the one-time hint, and
// the sound switch.
class Uimanager : public engine::Component {
  QUIVER_COMPONENT(Uimanager)
 public:
  using Object = engine::Handle<engine::SceneObject>;

  static inline engine::Singleton<Uimanager> instance;

  int score = 0;
  engine::Handle<engine::Text> txtScore;
  engine::Handle<engine::Text> txtDelayScore;
  engine::Handle<engine::Text> txtMaxScore;
  bool isPlay = false;
  Object PaneLost;
  std::vector<engine::TemplateRef> makeplayer;
  engine::TransformRef positionplayer;
  engine::Handle<engine::Slider> sliderHp;
  engine::Handle<engine::Image> imgSlider;
  Object btnPlay;
  Object setSound;
  engine::Handle<engine::Text> scoreText;

  void awake() override;
  void start() override;
  void onDestroy() override;

  void SetSound();
  void OnPlay();
  void OpPlayOnHowPlay();
  void UpdateScore();
  // Moves the bar by `value` whole steps, then colours it by the direction.
  engine::Routine ChanGevalueSlide(int value);
  // Starts ChanGevalueSlide on this component (callers' bar changes run here).
  void startBarChange(int value) { startRoutine(ChanGevalueSlide(value)); }
  // Game over: the counter hides and the panel opens 2 s later with the count-up.
  void OnLost();
  // A new match: the field cleared, a fresh archer, the bar refilled.
  void Replay();
  void jumpBtn();
  void sitBtn();
  // Puts an archer of the stored choice ("SelectPlayer") where the current one stands.
  void replaceArcher();
  void replaceArcher(Controil& archer);

  // The how-to-play hint is up (it holds time still until it is closed).
  bool hintShown() const { return hintShown_; }
  // Play was started and the archer is alive: from the play button to the death,
  // and again from each replay.
  bool matchUnderWay() const { return started_ && !over_; }
  // The play button was pressed in this scene.
  bool playStarted() const { return started_; }
  // The archer died and the next match has not begun.
  bool matchOver() const { return over_; }
  // The index into `makeplayer` a stored "SelectPlayer" names: 0 is the arrow
  // character, any other value the blade character.
  static int characterIndex(int stored) { return stored == 0 ? 0 : 1; }

  static void describe(engine::TypeBuilder<Uimanager>& t);

 private:
  void GetPlay();
  void applySound();
  void setHint(bool shown);
  engine::Routine DelayScaleScore(Object ob);
  void ActionOnLost();
  engine::Routine OnLosts();
  engine::Routine DeayOnRePlay();
  void setBanner(bool shown);

  // Runs time unless the hint or the pause holds it.
  void applyTimeScale();

  float sc = 0.1f;
  bool hintShown_ = false;
  bool started_ = false;
  bool over_ = false;
  // Fixed at the death: the best before this match, for the count-up's comparison.
  int bestBefore_ = 0;
  // Bumped by the replay's refill; older bar animations stop at their next step.
  int barEpoch_ = 0;
};

}  // namespace game
