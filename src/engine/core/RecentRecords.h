#pragma once
// The most recent records of something a long run keeps adding to (log lines,
// platform requests, saves), so that memory stays bounded however long the
// run: past the capacity, each new record drops the oldest, and the number
// dropped is kept.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

namespace engine {

template <typename T>
class RecentRecords {
 public:
  static constexpr size_t kDefaultCapacity = 10000;

  explicit RecentRecords(size_t capacity = kDefaultCapacity) : capacity_(capacity < 1 ? 1 : capacity) {}

  void push_back(T item) {
    if (items_.size() >= capacity_) {
      items_.pop_front();
      ++dropped_;
    }
    items_.push_back(std::move(item));
  }
  // Removes a kept record (one replaced, not dropped).
  void eraseAt(size_t i) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i)); }
  void clear() {
    items_.clear();
    dropped_ = 0;
  }

  // How many records were dropped to make room, over the whole run.
  uint64_t dropped() const { return dropped_; }
  size_t capacity() const { return capacity_; }

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const T& operator[](size_t i) const { return items_[i]; }
  const T& front() const { return items_.front(); }
  const T& back() const { return items_.back(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::deque<T> items_;
  size_t capacity_;
  uint64_t dropped_ = 0;
};

}  // namespace engine
