#pragma once
// Small components for the program's end-to-end tests: each makes one thing a
// run does visible in its state dump.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/Fields.h"

namespace e2e {

// Asks the platform to quit in frame `frame`.
class QuitAt : public engine::Component {
  QUIVER_COMPONENT(QuitAt)
 public:
  int frame = 0;
  static void describe(engine::TypeBuilder<QuitAt>& t);
  void update() override;
};

// Writes the frame number under `key` every frame, and saves explicitly in
// frame `saveAt` (-1: never).
class StoreWriter : public engine::Component {
  QUIVER_COMPONENT(StoreWriter)
 public:
  std::string key = "frame";
  int saveAt = -1;
  static void describe(engine::TypeBuilder<StoreWriter>& t);
  void update() override;
};

// Logs `perFrame` warnings every frame ("chatter F.I"), for a log that
// outgrows what is kept in memory.
class Chatter : public engine::Component {
  QUIVER_COMPONENT(Chatter)
 public:
  int perFrame = 1;
  static void describe(engine::TypeBuilder<Chatter>& t);
  void update() override;
};

// What the game saw of the pointer and of console calls, and a running mix of
// random numbers, all in the dump.
class PointerTrace : public engine::Component {
  QUIVER_COMPONENT(PointerTrace)
 public:
  int presses = 0;
  int releases = 0;
  engine::Vec2 lastPress{0, 0};
  engine::Vec2 lastRelease{0, 0};
  engine::Vec2 position{0, 0};
  int added = 0;
  int randomMix = 0;
  static void describe(engine::TypeBuilder<PointerTrace>& t);
  void update() override;
  void Add(int n) { added += n; }
};

void registerProbeTypes();

}  // namespace e2e
