/*
 * Loads small scenes from JSON and checks that sound and animation components are wired to the
 * shipped assets, or that the load stops with a message naming the problem. Playback is read back
 * from a recording backend, so nothing needs to be heard.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/data/Loader.h"
#include "engine/data/ObjectDump.h"

using namespace engine;

namespace {

// Adds the audio and animation systems at construction, so both are in place before a test loads
// its scene.
class SoundAndAnimationData : public testing_support::EngineFixture {
 protected:
  SoundAndAnimationData() {
    audio = &engine().addSystem(std::make_unique<AudioSystem>());
    engine().addSystem(std::make_unique<AnimationSystem>());
  }
  AudioSystem* audio = nullptr;
};

TEST_F(SoundAndAnimationData, ASceneWiresShippedClipsAndControllers) {
  ASSERT_EQ(loadSceneJson(R"({"objects": [
    {"name": "Main Camera", "components": [{"type": "AudioListener"}]},
    {"name": "Music", "components": [{"type": "AudioSource", "clip": "menuTune", "loop": true,
                                      "volume": 0.5, "playOnActivation": true}]},
    {"name": "Hud", "components": [{"type": "Animator", "controller": "Hint", "unscaledTime": true,
                                    "parameters": {"hpl": true}}],
     "children": [{"name": "Hint", "children": [{"name": "Hand"}]}]}
  ]})"),
            "");
  // One frame lets the music start through playOnActivation and the animator enter its state; no
  // code calls play.
  step();
  auto plays = audio->backendAs<RecordingAudioBackend>()->eventsOf("play", "Music");
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].clip, "menuTune");
  EXPECT_FLOAT_EQ(plays[0].volume, 0.5f);
  EXPECT_TRUE(plays[0].loop);

  SceneObject* hud = engine().findByPath("Hud");
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud->getComponent<Animator>()->currentState(), "In");

  // The dump shows the play count and the animator's parameters and state.
  const Json objects = dumpObjects(engine());
  const std::string text = objects.dump();
  EXPECT_NE(text.find(R"("playCount":1)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("parameters":{"hpl":true})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("state":"In")"), std::string::npos) << text;
}

// Unlike the ad settings, a value out of range is an error here and is not clamped: a volume of 2
// is refused.
TEST_F(SoundAndAnimationData, BadReferencesAndValuesStopTheLoad) {
  struct Case {
    const char* component;
    const char* message;
  } cases[] = {
      {R"({"type": "AudioSource", "clip": "trumpet"})", "no sounds asset named \"trumpet\""},
      {R"({"type": "AudioSource", "clip": "bow", "volume": 2})", "volume must be between 0 and 1"},
      {R"({"type": "Animator", "controller": "Nope"})", "no animations asset named \"Nope\""},
      {R"({"type": "Animator", "parameters": {"hpl": 1}})", "hpl: "},
  };
  for (auto& c : cases) {
    // Wraps the component in a one-object scene. The message is searched for within the error, so
    // text around it does not matter; for the wrongly typed parameter only its name is checked.
    const std::string error =
        loadSceneJson(std::string(R"({"objects": [{"name": "X", "components": [)") + c.component + "]}]}");
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
  }
}

}  // namespace
