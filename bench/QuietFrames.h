#pragma once
// Which frames are quiet, by the rule the allocation checks hold the engine
// to: in that frame and in the one before, no object was made or destroyed,
// no component added, removed, enabled or disabled, nothing moved in the
// hierarchy, no timed sequence begun and no delayed call asked for or run.
// (What came or was switched on in one frame starts in the next, and a timed
// sequence or a delayed call is kept on the heap as an object is.)
#include <cstddef>
#include <cstdint>

namespace engine {
class Engine;
}

namespace bench {

class QuietFrames {
 public:
  // Watches `engine` from now on (adds a system of its own to it).
  explicit QuietFrames(engine::Engine& engine);
  // Called right after each frame: whether that frame was quiet. Changes made
  // between frames count for the frame after them.
  bool frameEnded();

 private:
  struct Probe;
  struct Marks {
    uint64_t changes = 0;
    size_t objects = 0;
    int routines = 0;
    size_t invokes = 0;
  };
  Marks marks() const;
  engine::Engine& engine_;
  Probe* probe_;
  Marks last_;
  bool lastChanged_ = true;  // the frame before watching began is not known
};

}  // namespace bench
