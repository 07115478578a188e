#pragma once
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Singleton.h"
#include "engine/data/Fields.h"

namespace game {

// Plays the short effects that can fire many times in a row from pools of
// sources, round-robin, so a new effect never cuts off the one before it.
class SoundManager : public engine::Component {
  QUIVER_COMPONENT(SoundManager)
 public:
  using Source = engine::Handle<engine::AudioSource>;

  static inline engine::Singleton<SoundManager> Instance;

  Source HP;
  Source killAll;
  Source newBest;

  void awake() override;
  void onDestroy() override;

  void GetSoundArchiShoot() { playNext(listachy, getsound); }
  void GetSoundWall() { playNext(archyColisionWall, getsoundwall); }
  void GetSoundHit() { playNext(hit, getSoundHit); }
  void GetSoundScore() { playNext(score, getSoundScore); }

  const std::vector<Source>& pool(int which) const;
  int poolIndex(int which) const;

  static void describe(engine::TypeBuilder<SoundManager>& t);

 private:
  void GetSoundData(const char* name, std::vector<Source>& OB);
  static void playNext(std::vector<Source>& pool, int& index);

  std::vector<Source> listachy;
  std::vector<Source> archyColisionWall;
  std::vector<Source> hit;
  std::vector<Source> score;
  int getsound = 0;
  int getsoundwall = 0;
  int getSoundHit = 0;
  int getSoundScore = 0;
};

}  // namespace game
