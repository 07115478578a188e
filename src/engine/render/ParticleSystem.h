#pragma once
#include <vector>

#include "engine/core/Random.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

// Emits round particles (or copies of a sprite) from its object: a burst when
// it starts and then `rate` per second. It starts when it goes live (its object
// becomes active, or it is enabled) and stops and clears when it stops being
// live, which includes being removed from its object. The render system moves
// the particles in its animate phase, headless runs included.
class ParticleSystem : public Renderer {
  QUIVER_COMPONENT(ParticleSystem)
 public:
  struct Particle {
    Vec3 position{0};  // world, or the object's local space
    Vec3 velocity{0};
    float age = 0;
    float lifetime = 1;
  };

  float rate = 10;          // particles per second while emitting
  int burst = 0;            // particles at each start
  float duration = 0;       // seconds of emission after a start; 0 = for ever
  float lifetime = 1;       // seconds
  float lifetimeRandom = 0; // each particle lives lifetime +- this
  float speed = 2;          // world units per second
  float speedRandom = 0;    // +- this
  float direction = 90;     // degrees, 0 = +x, 90 = +y, in the emitter's frame
  float spread = 360;       // full angle of the emission cone, degrees
  float radius = 0;         // particles start anywhere within this distance
  float startSize = 0.2f;   // diameter in world units
  float endSize = 0;
  Color startColor;
  Color endColor{1, 1, 1, 0};
  Vec2 gravity{0, 0};       // world units per second squared
  bool worldSpace = true;   // particles stay where they were emitted when the object moves
  bool unscaledTime = false;
  int maxParticles = 500;
  AssetRef<Sprite> sprite;  // null: a round dot

  void Play();   // starts again: clears, bursts and emits
  void Stop();   // stops emitting; live particles run out their lives
  void Clear();  // removes every live particle
  void Emit(int count);

  bool isEmitting() const { return emitting_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }

  // Ages, moves and emits; called by the render system each frame.
  void simulate(float dt);
  void appendGeometry(GeometryBatch& batch, const Mat4& worldToPixels) const override;

  void onEnable() override { Play(); }
  void onDisable() override;

  static void describe(TypeBuilder<ParticleSystem>& t);

 private:
  void spawn();
  std::vector<Particle> particles_;
  bool emitting_ = false;
  float emitTime_ = 0;  // seconds since the start
  float pending_ = 0;   // fraction of a particle owed by the rate
  Random random_;
};

}  // namespace engine
