/*
 * Collects audio sources from four named child objects and plays each group in turn. On awake,
 * GetSoundData fills one pool per name; after that each effect call goes to playNext with its own
 * pool and cursor, so the groups advance independently. A group without sources only logs a
 * warning and stays silent.
 */
#include "game/sound/SoundManager.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "game/match/GameKeys.h"

namespace game {

void SoundManager::awake() {
  Instance = this;
  GetSoundData(names::Archy, listachy);
  GetSoundData(names::wall, archyColisionWall);
  GetSoundData(names::hit, hit);
  GetSoundData(names::score, score);
}

void SoundManager::onDestroy() {
  // Leaves the registration alone if another manager has taken it over.
  if (Instance == this) Instance = nullptr;
}

// Appends to OB in the order of the holder's children, which becomes the playing order. Children
// without an AudioSource take no slot.
void SoundManager::GetSoundData(const char* name, std::vector<Source>& OB) {
  engine::SceneObject* holder = object().findChild(name);
  if (!holder) {
    engine::Log::warning(std::string("sound pool \"") + name + "\" is missing under " + object().path() +
                         "; it plays nothing");
    return;
  }
  for (engine::SceneObject* child : holder->children()) {
    auto* source = child->getComponent<engine::AudioSource>();
    if (!source) {
      engine::Log::warning("sound pool child " + child->path() + " has no sound source; skipped");
      continue;
    }
    OB.emplace_back(source);
  }
  if (OB.empty())
    engine::Log::warning(std::string("sound pool \"") + name + "\" is empty; it plays nothing");
}

// The cursor names the next source to play: with three sources the calls use 0, 1, 2 and then 0
// again. It moves on even when a handle no longer resolves, so one lost source does not block the
// rest.
void SoundManager::playNext(std::vector<Source>& pool, int& index) {
  if (pool.empty()) return;
  if (engine::AudioSource* s = pool[static_cast<size_t>(index)].get()) s->Play();
  ++index;
  if (index == static_cast<int>(pool.size())) index = 0;
}

// The numbers must match those in poolIndex, which returns the cursor of the same pool. Any value
// other than 0, 1 or 2 means the score pool.
const std::vector<SoundManager::Source>& SoundManager::pool(int which) const {
  switch (which) {
    case 0: return listachy;
    case 1: return archyColisionWall;
    case 2: return hit;
    default: return score;
  }
}

int SoundManager::poolIndex(int which) const {
  switch (which) {
    case 0: return getsound;
    case 1: return getsoundwall;
    case 2: return getSoundHit;
    default: return getSoundScore;
  }
}

void SoundManager::describe(engine::TypeBuilder<SoundManager>& t) {
  t.field("HP", &SoundManager::HP).field("killAll", &SoundManager::killAll).field("newBest", &SoundManager::newBest);
  t.state("listachy", &SoundManager::listachy)
      .state("archyColisionWall", &SoundManager::archyColisionWall)
      .state("hit", &SoundManager::hit)
      .state("score", &SoundManager::score)
      .state("getsound", &SoundManager::getsound)
      .state("getsoundwall", &SoundManager::getsoundwall)
      .state("getSoundHit", &SoundManager::getSoundHit)
      .state("getSoundScore", &SoundManager::getSoundScore);
  t.op("GetSoundArchiShoot", &SoundManager::GetSoundArchiShoot)
      .op("GetSoundWall", &SoundManager::GetSoundWall)
      .op("GetSoundHit", &SoundManager::GetSoundHit)
      .op("GetSoundScore", &SoundManager::GetSoundScore);
}

}  // namespace game
