/*
 * Plays AudioSource components on an engine whose AudioSystem records play, stop and volume
 * events, and reads those events back by kind and object path. Clips are built from samples to a
 * chosen length, so whether a source still sounds depends on how many frames of 1/60 s have been
 * stepped. Play and Stop are recorded at once, while a volume change goes out with the next step.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"

using namespace engine;
using Event = RecordingAudioBackend::Event;

namespace {

std::shared_ptr<const SoundClip> toneOf(float seconds) {
  // The sample count sets the length, so 0.5 s is half of kSampleRate samples; a fraction of a
  // sample is dropped.
  return SoundClip::fromSamples("tone", std::vector<int16_t>(static_cast<size_t>(seconds * SoundClip::kSampleRate), 1000));
}

class AudioSources : public testing_support::EngineFixture {
 protected:
  AudioSources() {
    audio = &engine().addSystem(std::make_unique<AudioSystem>());
    camera = engine().createObject("Camera");
    // Needed by every test here: with no listener, plays would be recorded at volume 0.
    listener = camera->addComponent<AudioListener>();
  }
  RecordingAudioBackend& rec() { return *audio->backendAs<RecordingAudioBackend>(); }
  AudioSource* makeSource(const std::string& name, float clipSeconds = 0.5f, SceneObject* parent = nullptr) {
    SceneObject* o = engine().createObject(name, parent);
    auto* s = o->addComponent<AudioSource>();
    s->clip = AssetRef<SoundClip>("tone", toneOf(clipSeconds));
    return s;
  }
  std::vector<Event> events(const std::string& kind, const std::string& source) { return rec().eventsOf(kind, source); }

  AudioSystem* audio = nullptr;
  SceneObject* camera = nullptr;
  AudioListener* listener = nullptr;
};

TEST_F(AudioSources, PlayWhileSoundingRestartsOnTheSameVoice) {
  AudioSource* s = makeSource("Bow", 0.5f);
  step();
  s->Play();
  step(6);  // 0.1 s in: still sounding
  ASSERT_TRUE(s->isPlaying());
  s->Play();
  const auto plays = events("play", "Bow");
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].voice, plays[1].voice);
  // The restart is recorded in the frame of the call, six steps after the first play, with no
  // frame needed in between.
  EXPECT_EQ(plays[1].frame, plays[0].frame + 6);
  EXPECT_EQ(s->playCount(), 2);
  EXPECT_NEAR(s->time(), 0.f, 1e-6f);

  // The restart runs the full length again from the second play.
  step(27);
  EXPECT_TRUE(s->isPlaying());
  step(4);
  EXPECT_FALSE(s->isPlaying());
  // Neither the restart nor running out counts as a stop.
  EXPECT_TRUE(events("stop", "Bow").empty());
}

TEST_F(AudioSources, EachSourceHasItsOwnVoiceAndADestroyedOneFreesIt) {
  AudioSource* a = makeSource("A", 1.f);
  AudioSource* b = makeSource("B", 1.f);
  a->Play();
  b->Play();
  EXPECT_NE(audio->voiceOf(*a), audio->voiceOf(*b));
  // Read before the destroy, because the source cannot be asked for its voice afterwards.
  const int freed = audio->voiceOf(*a);
  engine().destroy(&a->object());
  step();
  ASSERT_EQ(events("stop", "A").size(), 1u);  // a destroyed source falls silent
  AudioSource* c = makeSource("C", 1.f);
  c->Play();
  // The freed voice is handed out again, so voice numbers need not grow as sources come and go.
  EXPECT_EQ(audio->voiceOf(*c), freed);
}

TEST_F(AudioSources, PlaysOnEachActivationAndStopsOnDeactivation) {
  SceneObject* panel = engine().createObject("Panel");
  panel->setActive(false);
  AudioSource* s = makeSource("Chime", 1.f, panel);
  s->playOnActivation = true;
  step();
  EXPECT_EQ(s->playCount(), 0);

  panel->setActive(true);
  // Activation plays within setActive itself, before any frame is stepped.
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(events("play", "Panel/Chime").size(), 1u);

  step(3);
  panel->setActive(false);  // the parent going inactive stops its child's sound
  EXPECT_FALSE(s->isPlaying());
  // The event carries the full path, "Panel/Chime", not just the object's name.
  ASSERT_EQ(events("stop", "Panel/Chime").size(), 1u);

  panel->setActive(true);
  EXPECT_EQ(s->playCount(), 2);
  s->setEnabled(false);  // disabling the component stops it as well
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(events("stop", "Panel/Chime").size(), 2u);
}

TEST_F(AudioSources, ASoundThatEndedIsNotStoppedAgain) {
  AudioSource* s = makeSource("Tick", 0.05f);
  s->Play();
  // The clip lasts three frames, so ten are well past its end.
  step(10);
  EXPECT_FALSE(s->isPlaying());
  s->object().setActive(false);
  EXPECT_TRUE(events("stop", "Tick").empty());
}

TEST_F(AudioSources, PlayOnAnInactiveOrClipLessSourceIsLoggedAndSkipped) {
  AudioSource* off = makeSource("Off");
  off->object().setActive(false);
  off->Play();
  AudioSource* empty = makeSource("Empty");
  empty->clip = {};
  empty->Play();
  EXPECT_EQ(off->playCount() + empty->playCount(), 0);
  // A refused play leaves no trace in the backend either: no event, and no play counted.
  EXPECT_TRUE(rec().events().empty());
  EXPECT_TRUE(loggedContaining("AudioSource on Off: cannot play"));
  EXPECT_TRUE(loggedContaining("AudioSource on Empty: no clip"));
}

TEST_F(AudioSources, LoopingSourceSoundsUntilStopped) {
  AudioSource* s = makeSource("Tune", 0.2f);
  s->loop = true;
  s->Play();
  // One second is five lengths of the 0.2 s clip.
  step(60);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_TRUE(events("play", "Tune")[0].loop);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(events("stop", "Tune").size(), 1u);
}

// Every way the scene can lose its listener silences the output; sources play on.
struct LoseListener {
  const char* name;
  // An empty restore marks a loss that cannot be undone; the test then ends after its silent half.
  std::function<void(SceneObject& camera, AudioListener& l)> lose, restore;
};

class ListenerSilencing : public AudioSources, public testing::WithParamInterface<LoseListener> {};

TEST_P(ListenerSilencing, OutputIsSilentWhileSourcesPlayOn) {
  AudioSource* music = makeSource("Music", 0.3f);
  // Looping keeps the 0.3 s clip sounding for as long as the test runs.
  music->loop = true;
  music->volume = 0.8f;
  music->Play();
  step();
  ASSERT_FLOAT_EQ(events("play", "Music")[0].volume, 0.8f);

  GetParam().lose(*camera, *listener);
  step();
  EXPECT_FALSE(audio->audible());
  auto vol = events("volume", "Music");
  // The play event carried the starting volume itself, so the drop to 0 is the first volume event.
  ASSERT_EQ(vol.size(), 1u);
  EXPECT_FLOAT_EQ(vol[0].volume, 0.f);
  EXPECT_TRUE(music->isPlaying());

  // A source started while nobody listens starts unheard, and counts its play.
  AudioSource* bow = makeSource("Bow", 1.f);
  bow->Play();
  EXPECT_FLOAT_EQ(events("play", "Bow")[0].volume, 0.f);
  EXPECT_EQ(bow->playCount(), 1);

  if (!GetParam().restore) return;
  GetParam().restore(*camera, *listener);
  step();
  EXPECT_TRUE(audio->audible());
  vol = events("volume", "Music");
  ASSERT_EQ(vol.size(), 2u);
  EXPECT_FLOAT_EQ(vol[1].volume, 0.8f);
  // Bow was recorded at 0 when it started, and now gets the full volume it would have had.
  EXPECT_FLOAT_EQ(events("volume", "Bow").back().volume, 1.f);
}

// Each entry becomes a test named after its first member. "Removed" comes back with a newly added
// listener, since the old one is gone, and "CameraDestroyed" has nothing to restore.
INSTANTIATE_TEST_SUITE_P(
    Ways, ListenerSilencing,
    testing::Values(
        LoseListener{"Disabled", [](SceneObject&, AudioListener& l) { l.setEnabled(false); },
                     [](SceneObject&, AudioListener& l) { l.setEnabled(true); }},
        LoseListener{"CameraInactive", [](SceneObject& c, AudioListener&) { c.setActive(false); },
                     [](SceneObject& c, AudioListener&) { c.setActive(true); }},
        LoseListener{"Removed", [](SceneObject& c, AudioListener& l) { c.removeComponent(&l); },
                     [](SceneObject& c, AudioListener&) { c.addComponent<AudioListener>(); }},
        LoseListener{"CameraDestroyed", [](SceneObject& c, AudioListener&) { c.engine().destroy(&c); }, nullptr}),
    [](const testing::TestParamInfo<LoseListener>& i) { return i.param.name; });

TEST_F(AudioSources, VolumeChangesReachTheBackendAtTheEndOfTheFrame) {
  AudioSource* s = makeSource("Music", 2.f);
  s->Play();
  s->setVolume(0.25f);
  // Nothing is sent yet; the step below delivers the change as one event.
  EXPECT_TRUE(events("volume", "Music").empty());
  step();
  ASSERT_EQ(events("volume", "Music").size(), 1u);
  EXPECT_FLOAT_EQ(events("volume", "Music")[0].volume, 0.25f);
  s->setVolume(3.f);  // clamped
  EXPECT_FLOAT_EQ(s->volume, 1.f);
}

}  // namespace
