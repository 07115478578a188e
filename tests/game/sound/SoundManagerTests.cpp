/*
 * Checks how SoundManager shares plays among the sources of its pools, and how it copes with pools
 * it cannot use. SetUp opens a scene build with the manager on the root object, each test hangs
 * its pools below that root, and build() closes the build and runs a frame before handing back the
 * manager. Results are read from the play count of each source and from the manager's index for
 * each pool.
 */
#include <gtest/gtest.h>

#include <vector>

#include "GameFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundClip.h"
#include "engine/data/Assets.h"
#include "game/sound/SoundManager.h"

using namespace engine;
using game::SoundManager;

namespace {

// A sound object built the way the game scene lays it out: a child per pool
// holding one source per grandchild.
class SoundPools : public testing_support::GameFixture {
 protected:
  SceneObject* root = nullptr;

  std::vector<AudioSource*> addPool(const char* name, int sources) {
    SceneObject* holder = engine().createObject(name, root);
    std::vector<AudioSource*> out;
    for (int i = 0; i < sources; ++i) {
      // Each source gets a clip, so a count of zero means that it was not chosen.
      auto* source = engine().createObject("s" + std::to_string(i), holder)->addComponent<AudioSource>();
      source->setClip(Assets::get<SoundClip>("score"));
      out.push_back(source);
    }
    return out;
  }
  SoundManager* build() {
    engine().endBuild();
    step();
    return SoundManager::Instance;
  }
  void SetUp() override {
    makeCamera();
    // The build stays open until build() ends it, which lets the manager find pools that are added
    // after the manager itself.
    engine().beginBuild();
    root = engine().createObject("Sound");
    root->addComponent<SoundManager>();
  }
  static std::vector<int> counts(const std::vector<AudioSource*>& pool) {
    std::vector<int> out;
    for (auto* s : pool) out.push_back(s->playCount());
    return out;
  }
};

TEST_F(SoundPools, CyclePlaysEverySourceBeforeRestartingOne) {
  auto shots = addPool("Archy", 3);
  auto walls = addPool("wall", 1);
  auto hits = addPool("hit", 2);
  addPool("score", 2);
  SoundManager* sounds = build();
  ASSERT_NE(sounds, nullptr);

  for (int i = 0; i < 4; ++i) sounds->GetSoundArchiShoot();
  // With three sources the four plays go to 0, 1, 2 and 0 again, giving counts 2, 1, 1 and leaving
  // 1 as the next index.
  EXPECT_EQ(counts(shots), (std::vector<int>{2, 1, 1}));
  EXPECT_EQ(sounds->poolIndex(0), 1);

  // A pool of one plays its only source each time; the others did not move.
  sounds->GetSoundWall();
  sounds->GetSoundWall();
  EXPECT_EQ(counts(walls), (std::vector<int>{2}));
  // Stepping past the only source wraps straight back to index 0.
  EXPECT_EQ(sounds->poolIndex(1), 0);
  EXPECT_EQ(counts(hits), (std::vector<int>{0, 0}));
  EXPECT_EQ(sounds->poolIndex(2), 0);
}

TEST_F(SoundPools, OnlyDirectChildrenOfAPoolAreTakenInSiblingOrder) {
  auto shots = addPool("Archy", 2);
  // A source one level deeper is not part of the pool.
  engine().createObject("deeper", &shots[0]->object())->addComponent<AudioSource>();
  addPool("wall", 1);
  addPool("hit", 1);
  addPool("score", 1);
  SoundManager* sounds = build();
  // The size is asserted before the elements are read, since a shorter pool would make the
  // indexing below go out of range.
  ASSERT_EQ(sounds->pool(0).size(), 2u);
  EXPECT_EQ(sounds->pool(0)[0].get(), shots[0]);
  EXPECT_EQ(sounds->pool(0)[1].get(), shots[1]);
}

TEST_F(SoundPools, BrokenPoolsWarnOnceAtCreationAndPlayNothing) {
  addPool("Archy", 2);
  addPool("hit", 0);                                  // empty
  SceneObject* score = engine().createObject("score", root);
  engine().createObject("silent", score);              // a child without a source
  SoundManager* sounds = build();                      // "wall" is missing altogether
  EXPECT_TRUE(loggedContaining("\"wall\" is missing"));
  EXPECT_TRUE(loggedContaining("\"hit\" is empty"));
  EXPECT_TRUE(loggedContaining("has no sound source"));
  // Taken after the creation warnings, so any line logged by the nine plays below would change the
  // count.
  const size_t warnings = Log::lines().size();

  for (int i = 0; i < 3; ++i) {
    sounds->GetSoundWall();
    sounds->GetSoundHit();
    sounds->GetSoundScore();
  }
  EXPECT_EQ(Log::lines().size(), warnings) << "a play of a broken pool logs nothing";
  // Three plays of the missing pool have not advanced its index.
  EXPECT_EQ(sounds->poolIndex(1), 0);
}

TEST_F(SoundPools, PlaysGoOnWithTheListenerOff) {
  auto shots = addPool("Archy", 2);
  addPool("wall", 1);
  addPool("hit", 1);
  addPool("score", 1);
  SoundManager* sounds = build();
  // Switching the listener off must not stop the rotation: the play is still counted and the index
  // still moves to 1.
  camera->getComponent<AudioListener>()->setEnabled(false);
  sounds->GetSoundArchiShoot();
  EXPECT_EQ(counts(shots), (std::vector<int>{1, 0}));
  EXPECT_EQ(sounds->poolIndex(0), 1);
}

}  // namespace
