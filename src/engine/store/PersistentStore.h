#pragma once
// The saved state: 32-bit signed integers under case-sensitive string keys,
// kept between runs in one JSON file of the data folder.
//
// A write is seen by every later read at once. It is handed to the disk at an
// explicit save(), at the end of any frame in which something changed (the
// flush, so nothing is lost on a crash), and at an orderly end (saveNow(), or
// the destructor). Only save() is counted: the game's few explicit saves are
// observable behaviour, the flush is not.
//
// The game thread only takes a snapshot of the values; a writer thread of the
// store writes it (temporary file, sync, rename, sync of the folder), so a
// slow disk never holds up a frame. A snapshot taken while an earlier one is
// being written replaces any that is still waiting: the last complete save
// wins. saveNow() and waitForWrites() wait for the writer.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/RecentRecords.h"
#include "engine/core/System.h"

namespace engine {

// What the text of a saved-state file holds: its values, or why it is not a
// saved state.
struct StoreFileContent {
  std::map<std::string, int> values;
  std::string error;  // "" for a valid file; else its first fault, cut short
};

class PersistentStore : public System {
 public:
  static constexpr const char* kFileName = "store.json";
  // A saved state holds a few hundred bytes; a larger file is not one.
  static constexpr size_t kMaxFileBytes = 1 << 20;

  // Reads the text of a saved-state file: one JSON object whose values are
  // all 32-bit signed integers (a repeated key: the last one counts). Any
  // other text gives an error naming the first offending key or type. Never
  // throws; the work is linear in the text and the stack does not grow with
  // its nesting.
  static StoreFileContent parseFile(std::string_view text);

  // Memory only: nothing is read or written (tests, or no usable data folder).
  PersistentStore();
  // Backed by `folder`/store.json, read now. The folder is created with its
  // parents if missing. A regular file whose text parseFile() refuses is
  // moved aside with one warning and the store starts empty; if it cannot be
  // moved aside, or is not a regular file that can be read (a folder, a
  // pipe, no permission), it is left as it is and the store keeps running in
  // memory, so the file is never written over unread.
  explicit PersistentStore(const std::filesystem::path& folder);
  // Writes any unsaved change (the orderly end of the program).
  ~PersistentStore() override;
  PersistentStore(const PersistentStore&) = delete;
  PersistentStore& operator=(const PersistentStore&) = delete;

  // The store of the current engine. An engine without one (or no engine) is
  // a program error: it is logged and the program stops, rather than run on
  // a stand-in that would lose every save.
  static PersistentStore& current();
  // The user's data folder for this game (SDL_GetPrefPath); "" if SDL has none.
  static std::string defaultFolder();

  bool has(const std::string& key) const;
  int get(const std::string& key) const;  // 0 when absent
  void set(const std::string& key, int value);
  // Removes a key (tools and tests; the game never deletes).
  void erase(const std::string& key);

  // An explicit save: handed to the writer now and counted, with the frame it
  // happened in.
  void save();
  // Every explicit save of the run; saveFrames() keeps the most recent 10,000
  // (saveFrames().dropped() tells how many older ones went).
  int saveCount() const { return static_cast<int>(saveFrames_.size() + saveFrames_.dropped()); }
  const RecentRecords<uint64_t>& saveFrames() const { return saveFrames_; }

  // Writes anything unsaved and waits until it is on disk; not counted (the
  // orderly end). Returns false when a write was due and failed (logged).
  bool saveNow();
  // Waits until what was handed to the writer is on disk (or has failed,
  // logged); hands over nothing new.
  void waitForWrites();
  // Whether the disk may not hold the latest values yet (a change not handed
  // over, or a write not finished or failed).
  bool dirty() const;

  const std::map<std::string, int>& values() const { return values_; }
  // Whether the store writes to disk (false: memory only).
  bool persistent() const { return !file_.empty(); }
  const std::filesystem::path& filePath() const { return file_; }
  // How many times the file was written (explicit saves, flushes, orderly
  // end), as far as the game thread has heard from the writer.
  int writeCount() const { return writeCount_; }

  // The end-of-frame flush.
  void endFrame(Engine&) override;

 private:
  class Writer;

  void load();
  void moveAside(const std::string& reason);
  void handOver();  // a snapshot of the values to the writer
  void hearFromWriter();  // its results, on the game thread: warnings, retries

  std::filesystem::path file_;  // empty: memory only
  std::unique_ptr<Writer> writer_;  // null when memory only
  std::map<std::string, int> values_;
  RecentRecords<uint64_t> saveFrames_;
  bool dirty_ = false;        // changed since the last snapshot
  uint64_t handedOver_ = 0;   // the number of the last snapshot handed over
  uint64_t heard_ = 0;        // the writer's results taken so far
  int writeCount_ = 0;
  std::string lastWriteError_;  // so a failing disk warns once, not every frame
};

}  // namespace engine
