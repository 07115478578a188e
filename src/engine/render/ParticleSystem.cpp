/*
 * Keeps a list of live particles, moves them by a time step and draws each as a scaled, tinted
 * sprite. Play resets the state and fires the burst; simulate then ages, moves and removes
 * particles before it emits new ones, and both reach spawn through Emit, which holds the
 * maxParticles limit. Positions are stored in world or local space according to worldSpace, and
 * spawn and appendGeometry both read that flag, so they must agree on what it means.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/SceneObject.h"
#include "engine/render/Geometry.h"

namespace engine {

namespace {
// The default shape, built on first use and shared by all emitters. Its radius is 0.5, so scaling
// it by a particle's size makes that size the diameter.
const Sprite& dot() {
  static const std::shared_ptr<Sprite> sprite = [] {
    ShapeMesh m;
    constexpr int kSegments = 16;
    for (int i = 0; i < kSegments; ++i) {
      const float a = 2 * kPi * static_cast<float>(i) / kSegments;
      m.points.emplace_back(0.5f * std::cos(a), 0.5f * std::sin(a));
    }
    m.triangles = triangulate(m.points);
    MeshRing ring;
    for (int i = 0; i < kSegments; ++i) ring.indices.push_back(i);
    m.rings.push_back(ring);
    return Sprite::fromMeshes("particle", {m});
  }();
  return *sprite;
}

Color lerp(const Color& a, const Color& b, float t) {
  return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
}  // namespace

void ParticleSystem::Play() {
  particles_.clear();
  // Room for every particle it may hold, taken once: emitting allocates nothing.
  if (maxParticles > 0) particles_.reserve(static_cast<size_t>(maxParticles));
  emitting_ = true;
  emitTime_ = 0;
  pending_ = 0;
  // Each emitter has its own generator, so particles never shift the game's
  // random sequence; seeded from the object's id, runs repeat exactly.
  random_.seed(static_cast<uint32_t>(object().id() * 2654435761u + 17u));
  // Comes last, since the burst needs the emptied list, the reserved room and the fresh seed.
  Emit(burst);
}

void ParticleSystem::Stop() { emitting_ = false; }

void ParticleSystem::Clear() {
  particles_.clear();
  pending_ = 0;
}

void ParticleSystem::onDisable() {
  emitting_ = false;
  Clear();
}

void ParticleSystem::Emit(int count) {
  // The limit is checked before each spawn: with 498 of 500 alive, Emit(10) adds 2 and drops the
  // rest. A zero or negative count adds none.
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) spawn();
}

void ParticleSystem::spawn() {
  Particle p;
  // The spread is centred on the direction: 90 with a spread of 60 gives angles from 60 to 120
  // degrees.
  const float angle = (direction + random_.range(-spread * 0.5f, spread * 0.5f)) * kDeg2Rad;
  // Held at zero so that a large speedRandom cannot send a particle backwards.
  const float v = std::max(0.f, speed + random_.range(-speedRandom, speedRandom));
  Vec3 dir(std::cos(angle), std::sin(angle), 0);
  Vec3 offset(0);
  if (radius > 0) {
    const float a = random_.range(0.f, 2 * kPi);
    // The square root spreads particles evenly over the disc's area: a draw of 0.25 lands at half
    // the radius, and that inner circle holds a quarter of the area.
    const float r = radius * std::sqrt(random_.value());
    offset = Vec3(std::cos(a) * r, std::sin(a) * r, 0);
  }
  if (worldSpace) {
    // Emitted in the object's frame, then kept in the world's.
    const Transform& t = object().transform();
    p.position = t.transformPoint(offset);
    dir = t.rotation() * dir;
  } else {
    p.position = offset;
  }
  p.velocity = dir * v;
  // The lower bound keeps the division by lifetime in appendGeometry away from zero.
  p.lifetime = std::max(1e-3f, lifetime + random_.range(-lifetimeRandom, lifetimeRandom));
  particles_.push_back(p);
}

void ParticleSystem::simulate(float dt) {
  if (dt <= 0) return;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity += Vec3(gravity, 0) * dt;
    p.position += p.velocity * dt;
  }
  // Runs before emission so that expired particles free their places under maxParticles, and
  // before the emitting check so that particles still die after Stop.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (!emitting_) return;
  float span = dt;
  if (duration > 0) {
    // Only the part of the step inside the duration counts: with duration 1, 0.95 elapsed and a
    // step of 0.1, span is 0.05. The next step finds nothing left and ends the emission.
    span = std::min(dt, duration - emitTime_);
    if (span <= 0) {
      emitting_ = false;
      return;
    }
  }
  emitTime_ += dt;
  // Carries the fraction between frames: at rate 10 and steps of 0.016 each adds 0.16, so the
  // seventh reaches 1.12, emits one and keeps 0.12.
  pending_ += rate * span;
  const int n = static_cast<int>(pending_);
  pending_ -= static_cast<float>(n);
  Emit(n);
}

void ParticleSystem::appendGeometry(GeometryBatch& batch, const Mat4& worldToPixels) const {
  if (particles_.empty()) return;
  const Sprite& shape = sprite ? *sprite.get() : dot();
  const Mat4 frame = worldSpace ? worldToPixels : worldToPixels * object().transform().worldMatrix();
  for (const Particle& p : particles_) {
    const float t = std::clamp(p.age / p.lifetime, 0.f, 1.f);
    const float size = startSize + (endSize - startSize) * t;
    if (size <= 0) continue;
    // The scale applies first, then the move to the particle's place, then the frame, so the shape
    // grows about its own origin without shifting the particle.
    const Mat4 m = glm::scale(glm::translate(frame, p.position), Vec3(size, size, 1.f));
    appendSprite(batch, shape, m, lerp(startColor, endColor, t));
  }
}

void ParticleSystem::describe(TypeBuilder<ParticleSystem>& t) {
  t.field("rate", &ParticleSystem::rate).range(0, 10000)
      .field("burst", &ParticleSystem::burst).range(0, 10000)
      .field("duration", &ParticleSystem::duration)
      .field("lifetime", &ParticleSystem::lifetime)
      .field("lifetimeRandom", &ParticleSystem::lifetimeRandom)
      .field("speed", &ParticleSystem::speed)
      .field("speedRandom", &ParticleSystem::speedRandom)
      .field("direction", &ParticleSystem::direction)
      .field("spread", &ParticleSystem::spread)
      .field("radius", &ParticleSystem::radius)
      .field("startSize", &ParticleSystem::startSize)
      .field("endSize", &ParticleSystem::endSize)
      .field("startColor", &ParticleSystem::startColor)
      .field("endColor", &ParticleSystem::endColor)
      .field("gravity", &ParticleSystem::gravity)
      .field("worldSpace", &ParticleSystem::worldSpace)
      .field("unscaledTime", &ParticleSystem::unscaledTime)
      .field("maxParticles", &ParticleSystem::maxParticles).range(0, 10000)
      .field("sprite", &ParticleSystem::sprite);
  describeSorting(t);
  t.state("emitting", &ParticleSystem::emitting_);
  t.property<int>("particleCount", [](const ParticleSystem& p) { return p.particleCount(); }, nullptr);
  t.op("Play", &ParticleSystem::Play).op("Stop", &ParticleSystem::Stop).op("Clear", &ParticleSystem::Clear);
  t.op("Emit", &ParticleSystem::Emit);
}

}  // namespace engine
