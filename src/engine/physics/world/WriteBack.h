#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::physics {

class BodyRecords;
struct BodyRec;

// After a step: every body in the world writes its x, y and turn about z back
// to its object (the object's z and the rest of its turn stay), parents before
// children, so that a child body's own simulated pose is written last. A body
// carried by an ancestor's write is written again; one the step did not move
// (asleep, or still) and that nothing touched since is passed over.
class WriteBack {
 public:
  void run(const BodyRecords& records);

 private:
  // The order, by depth then serial, made again when the records' layout changed.
  std::vector<BodyRec*> order_;
  uint64_t layoutSeen_ = ~uint64_t{0};
  // Scratch of making the order.
  std::vector<int> depths_;
  std::vector<size_t> indices_;
  std::vector<BodyRec*> sorted_;
};

}  // namespace engine::physics
