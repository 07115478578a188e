#pragma once
#include <vector>

#include "engine/core/Singleton.h"
#include "engine/data/Fields.h"
#include "engine/render/ui/Text.h"

namespace game {

// The menu side of the game scene: pause and resume, the settings,
// leaderboard and shop panels, the choice of character, the sound and music
// buttons, the store page, home and quit, the menu's labels and a slow cycle
// of decorative particle effects.
class GameManager : public engine::Component {
  QUIVER_COMPONENT(GameManager)
 public:
  using Object = engine::Handle<engine::SceneObject>;
  using Label = engine::Handle<engine::Text>;

  static inline engine::Singleton<GameManager> instance;

  std::vector<Object> gameObjectToEnable;
  Object pausePanel;
  Object settingPanel;
  Object leaderboardPanel;
  Object shopPanel;
  Object arrowImage;
  Object bladeImage;
  std::vector<Object> particalSystem;
  Object topHEadImg;
  Object musicSound;
  Label totalCash;
  Label highScore;
  std::vector<Object> soundBtn;
  std::vector<Object> musicBtn;
  Label gameoverScore;
  Label gameoverBest;
  Object cavasSetting;
  std::vector<Object> twoPlayer;
  // Optional: the chosen-state marks of the two character buttons (0 arrow, 1 blade).
  std::vector<Object> characterChosen;

  void awake() override;
  void start() override;
  void onDestroy() override;

  void playerImageFun();
  void playerSelectBtn(int valueNo);
  void pauseBtn();
  // The same pause, refused where pauseBtn refuses, but without asking for an
  // advertisement (the window lost its focus: nobody is there to see one).
  void pauseQuietly();
  void resumeBtn();
  void enableAfterPlayBtn();
  void DisableAfterPlayBtn();
  void enableParticalFun();
  void disableParticalFun();
  void settingBtn();
  void leaderBordBtn();
  void shopBtn();
  void backBtn();
  void soundOnOff(int vals);
  void musicOnOff(int vals);
  void rateBtn();
  void homeBtn();
  void exitBtn();

  // Sets the overlay canvas's sorting order (1 over the match, 0 under it).
  void raiseOverlay(bool up);
  // The pause panel's pause is on (it holds time still until resumed).
  bool isPaused() const { return paused_; }

  static void describe(engine::TypeBuilder<GameManager>& t);

 private:
  // The first match is played by the chosen character: the scene's archer is
  // replaced when the stored choice names the other one.
  void matchArcherToChoice();
  void show(const Object& o, bool shown);

  bool paused_ = false;
  bool quietPause_ = false;
};

}  // namespace game
