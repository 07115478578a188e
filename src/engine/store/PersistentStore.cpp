#include "engine/store/PersistentStore.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/JsonMessages.h"
#include "engine/store/FileReplace.h"

namespace engine {
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

#ifdef __EMSCRIPTEN__
// The data folder is a mount of the page's persistent storage (IndexedDB):
// the page copies the files there after each write (see web/shell.js).
void persistFiles() {
  EM_ASM({
    if (Module.quiverPersist) Module.quiverPersist();
  });
}
#else
[[maybe_unused]] void persistFiles() {}
#endif

// "20261223-101530": sortable, and safe in a file name on every system.
std::string timeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// `text` for a message: control characters escaped, cut short after `max`
// bytes ("..." added).
std::string cutShort(std::string_view text, size_t max) { return printable(text, max); }

std::string quoteShort(std::string_view text) { return "\"" + cutShort(text, 40) + "\""; }

// A parse error's own words, without the library's prefix, on one short line.
std::string shortParseError(std::string_view what) { return cutShort(withoutJsonPrefix(what), 120); }

// Reads a saved state as it is parsed and stops at the first value that
// cannot be in one, so no nesting is ever followed and nothing is built but
// the values.
class FlatIntObjectReader final : public nlohmann::json_sax<Json> {
 public:
  StoreFileContent out;

  bool null() override { return refuse("null", "null"); }
  bool boolean(bool v) override { return refuse("a boolean", v ? "true" : "false"); }
  bool number_integer(number_integer_t v) override {
    if (v < INT32_MIN || v > INT32_MAX) return refuse("a number", std::to_string(v));
    return integer(static_cast<int>(v));
  }
  bool number_unsigned(number_unsigned_t v) override {
    if (v > static_cast<number_unsigned_t>(INT32_MAX)) return refuse("a number", std::to_string(v));
    return integer(static_cast<int>(v));
  }
  bool number_float(number_float_t, const string_t& text) override { return refuse("a number", cutShort(text, 40)); }
  bool string(string_t& v) override { return refuse("a string", quoteShort(v)); }
  bool binary(binary_t&) override { return refuse("binary data", "binary data"); }
  bool start_object(std::size_t) override {
    if (depth_ > 0) return refuse("an object", "an object");
    depth_ = 1;
    return true;
  }
  bool key(string_t& k) override {
    key_ = std::move(k);
    return true;
  }
  bool end_object() override {
    depth_ = 0;
    return true;
  }
  bool start_array(std::size_t) override { return refuse("an array", "an array"); }
  bool end_array() override { return true; }  // not reached: an array ends the parse
  bool parse_error(std::size_t, const std::string&, const Json::exception& e) override {
    out.error = "not JSON: " + shortParseError(e.what());
    return false;
  }

 private:
  bool integer(int v) {
    if (depth_ == 0) return refuse("a number", std::to_string(v));
    out.values[key_] = v;
    return true;
  }
  // A value of `kind`, shown as `shown`, that has no place in a saved state.
  bool refuse(const char* kind, const std::string& shown) {
    if (depth_ == 0) out.error = std::string("the top level is ") + kind + ", not an object";
    else out.error = "the value of " + quoteShort(key_) + " is " + shown + ", not a 32-bit integer";
    return false;
  }
  int depth_ = 0;
  std::string key_;
};

}  // namespace

// The thread that puts snapshots on disk. One snapshot waits at most: a newer
// one replaces it, so a slow disk writes the latest values, not a backlog.
class PersistentStore::Writer {
 public:
  struct Report {
    uint64_t results = 0;       // writes finished, well or not
    uint64_t lastSnapshot = 0;  // the snapshot of the last one
    std::string lastError;      // its error, "" when it was written
    uint64_t lastWritten = 0;   // the latest snapshot written
    int writes = 0;             // writes that succeeded
  };

#ifdef QUIVER_NO_THREADS
  // Without threads (the browser) each snapshot is written when handed over,
  // then the page's persistent storage is told to take the files.
  explicit Writer(fs::path file) : file_(std::move(file)) {}
  ~Writer() = default;
#else
  explicit Writer(fs::path file) : file_(std::move(file)), thread_([this] { run(); }) {}
  ~Writer() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();  // after writing what waits
  }
#endif
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void submit(uint64_t snapshot, std::string text) {
#ifdef QUIVER_NO_THREADS
    write(snapshot, replaceFile(file_, text, true));
    persistFiles();
    return;
#endif
    {
      std::lock_guard<std::mutex> lock(m_);
      pending_ = std::move(text);
      pendingSnapshot_ = snapshot;
      hasPending_ = true;
    }
    wake_.notify_one();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(m_);
    idle_.wait(lock, [&] { return !hasPending_ && !busy_; });
  }
  Report report() const {
    std::lock_guard<std::mutex> lock(m_);
    return report_;
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      wake_.wait(lock, [&] { return hasPending_ || stop_; });
      if (!hasPending_) return;
      const std::string text = std::move(pending_);
      const uint64_t snapshot = pendingSnapshot_;
      hasPending_ = false;
      busy_ = true;
      lock.unlock();
      std::string error = replaceFile(file_, text, true);
      lock.lock();
      busy_ = false;
      write(snapshot, std::move(error));
      idle_.notify_all();
    }
  }
  // The result of one write (under the lock when threaded).
  void write(uint64_t snapshot, std::string error) {
    ++report_.results;
    report_.lastSnapshot = snapshot;
    report_.lastError = std::move(error);
    if (report_.lastError.empty()) {
      ++report_.writes;
      report_.lastWritten = snapshot;
    }
  }

  const fs::path file_;
  mutable std::mutex m_;
  std::condition_variable wake_, idle_;
  std::string pending_;
  uint64_t pendingSnapshot_ = 0;
  bool hasPending_ = false, busy_ = false, stop_ = false;
  Report report_;
#ifndef QUIVER_NO_THREADS
  std::thread thread_;  // last: starts once the rest is ready
#endif
};

PersistentStore::PersistentStore() = default;

PersistentStore::PersistentStore(const fs::path& folder) {
  if (folder.empty()) {
    Log::warning("store: no data folder; the saved state is kept in memory only");
    return;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) {
    Log::warning("store: cannot use the data folder " + folder.string() +
                 (ec ? " (" + ec.message() + ")" : std::string()) + "; the saved state is kept in memory only");
    return;
  }
  file_ = folder / kFileName;
  removeLeftoverTemporaries(file_);
  load();
  if (persistent()) writer_ = std::make_unique<Writer>(file_);
}

PersistentStore::~PersistentStore() {
  saveNow();
  writer_.reset();
}

PersistentStore& PersistentStore::current() {
  if (Engine::exists())
    if (auto* s = Engine::current().system<PersistentStore>()) return *s;
  // A stand-in kept in memory would quietly lose every save of the run: a
  // program that has no store is wrong from its start, and stops saying so.
  // Written straight to standard error: the log may be kept from it (tests).
  std::fprintf(stderr, "quiver: %s\n",
               Engine::exists() ? "store: the engine has no PersistentStore system; every save would be lost"
                                : "store: no engine, so no PersistentStore system; every save would be lost");
  std::fflush(stderr);
  std::abort();
}

std::string PersistentStore::defaultFolder() {
  char* p = SDL_GetPrefPath("quiver", "quiver");
  if (!p) return {};
  std::string out = p;
  SDL_free(p);
  return out;
}

StoreFileContent PersistentStore::parseFile(std::string_view text) {
  StoreFileContent result;
  if (text.empty()) {
    result.error = "the file is empty";
    return result;
  }
  if (text.size() > kMaxFileBytes) {
    result.error = "the file is larger than a saved state can be (" + std::to_string(kMaxFileBytes) + " bytes)";
    return result;
  }
  // The parser would take a NUL byte for the end of the text.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
    result.error = "the file holds a NUL byte (at byte " + std::to_string(nul) + ")";
    return result;
  }
  FlatIntObjectReader reader;
  bool ok = false;
  try {
    ok = Json::sax_parse(text.begin(), text.end(), &reader);
  } catch (const std::exception& e) {  // the library's own limits (never seen, but not a crash)
    reader.out.error = shortParseError(e.what());
  }
  if (!ok && reader.out.error.empty()) reader.out.error = "not a saved state";
  if (!reader.out.error.empty()) reader.out.values.clear();
  return std::move(reader.out);
}

void PersistentStore::load() {
  // Opened without blocking (a pipe in its place must not hang the start),
  // then checked to be a regular file through the open descriptor.
  const int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  const int openError = fd < 0 ? errno : 0;
  if (openError == ENOENT) return;  // first run: defaults
  struct stat st {};
  const bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::string text;
  bool readAll = regular;
  if (regular) {
    // One byte past the limit is enough to know the file is too large.
    const size_t want = std::min<size_t>(static_cast<size_t>(st.st_size), kMaxFileBytes) + 1;
    text.resize(want);
    size_t got = 0;
    while (got < want) {
      const ssize_t n = ::read(fd, text.data() + got, want - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        readAll = false;
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    text.resize(got);
  }
  const std::string why = fd < 0 ? std::strerror(openError) : !regular ? std::string("not a regular file") : std::string("a read failed");
  if (fd >= 0) ::close(fd);
  if (!readAll) {
    // Not ours to replace: keep it, and every change in memory.
    Log::warning("store: cannot read " + file_.string() + " (" + why + "); the saved state is kept in memory only");
    file_.clear();
    return;
  }
  StoreFileContent content = parseFile(text);
  if (!content.error.empty()) {
    moveAside(content.error);
    return;
  }
  values_ = std::move(content.values);
}

void PersistentStore::moveAside(const std::string& reason) {
  // Several bad files within one second each keep their own name.
  fs::path aside = file_;
  aside += ".corrupt-" + timeStamp();
  std::error_code ec;
  for (int n = 1; fs::exists(aside, ec) && n < 1000; ++n) {
    aside = file_;
    aside += ".corrupt-" + timeStamp() + "-" + std::to_string(n);
  }
  fs::rename(file_, aside, ec);
  if (ec) {
    Log::warning("store: " + file_.string() + " is corrupt (" + reason + ") and could not be moved aside (" +
                 ec.message() + "); starting from defaults, kept in memory only so it is not overwritten");
    file_.clear();
    return;
  }
  Log::warning("store: " + file_.string() + " is corrupt (" + reason + "); moved it to " + aside.string() +
               " and started from defaults");
}

bool PersistentStore::has(const std::string& key) const { return values_.count(key) != 0; }

int PersistentStore::get(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

void PersistentStore::set(const std::string& key, int value) {
  auto [it, added] = values_.try_emplace(key, value);
  if (!added && it->second == value) return;
  it->second = value;
  dirty_ = true;
}

void PersistentStore::erase(const std::string& key) {
  if (values_.erase(key)) dirty_ = true;
}

void PersistentStore::save() {
  saveFrames_.push_back(Engine::currentFrame());
  if (!writer_) {
    dirty_ = false;
    return;
  }
  hearFromWriter();
  handOver();
}

bool PersistentStore::saveNow() {
  if (!writer_) {
    dirty_ = false;
    return true;
  }
  hearFromWriter();
  if (dirty_) handOver();
  waitForWrites();
  return !dirty();
}

void PersistentStore::waitForWrites() {
  if (!writer_) return;
  writer_->wait();
  hearFromWriter();
}

bool PersistentStore::dirty() const { return dirty_ || (writer_ && writer_->report().lastWritten < handedOver_); }

void PersistentStore::endFrame(Engine&) {
  if (!writer_) {
    dirty_ = false;
    return;
  }
  hearFromWriter();
  if (dirty_) handOver();
}

void PersistentStore::handOver() {
  Json j = Json::object();
  for (auto& [k, v] : values_) j[k] = v;
  // A key that is not valid UTF-8 is written with U+FFFD rather than failing the save.
  writer_->submit(++handedOver_, j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
  dirty_ = false;
}

void PersistentStore::hearFromWriter() {
  const Writer::Report r = writer_->report();
  writeCount_ = r.writes;
  if (r.results == heard_) return;
  heard_ = r.results;
  if (r.lastError.empty()) {
    lastWriteError_.clear();
    return;
  }
  if (r.lastError != lastWriteError_) Log::warning("store: save failed, " + r.lastError);
  lastWriteError_ = r.lastError;
  // The latest values did not reach the disk: the next flush tries again.
  if (r.lastSnapshot == handedOver_) dirty_ = true;
}

}  // namespace engine
