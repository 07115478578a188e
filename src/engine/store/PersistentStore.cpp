#include "engine/store/PersistentStore.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

uint64_t currentFrame() { return Engine::exists() ? Engine::current().time().frameCount : 0; }

std::string errnoText() { return std::strerror(errno); }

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
std::string cutShort(std::string_view text, size_t max) {
  std::string out;
  for (size_t i = 0; i < text.size() && i < max; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > max) out += "...";
  return out;
}

std::string quoteShort(std::string_view text) { return "\"" + cutShort(text, 40) + "\""; }

// A parse error's own words, without the library's prefix, on one short line.
std::string shortParseError(std::string_view what) {
  if (what.rfind("[json.exception.", 0) == 0 && what.find("] ") != std::string_view::npos)
    what.remove_prefix(what.find("] ") + 2);
  return cutShort(what, 120);
}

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
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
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
  load();
}

PersistentStore::~PersistentStore() { saveNow(); }

PersistentStore& PersistentStore::current() {
  if (Engine::exists())
    if (auto* s = Engine::current().system<PersistentStore>()) return *s;
  static PersistentStore fallback;
  return fallback;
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
  saveFrames_.push_back(currentFrame());
  if (!persistent()) {
    dirty_ = false;
    return;
  }
  if (write()) dirty_ = false;
}

bool PersistentStore::saveNow() {
  if (!dirty_) return true;
  if (!persistent()) {
    dirty_ = false;
    return true;
  }
  if (!write()) return false;
  dirty_ = false;
  return true;
}

void PersistentStore::endFrame(Engine&) { saveNow(); }

bool PersistentStore::write() {
  Json j = Json::object();
  for (auto& [k, v] : values_) j[k] = v;
  // A key that is not valid UTF-8 is written with U+FFFD rather than failing the save.
  const std::string text = j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";

  fs::path tmp = file_;
  tmp += ".tmp";
  std::string error;
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    error = "cannot create " + tmp.string() + ": " + errnoText();
  } else {
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const bool flushed = written && std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
    if (!flushed) error = "cannot write " + tmp.string() + ": " + errnoText();
    if (std::fclose(f) != 0 && error.empty()) error = "cannot close " + tmp.string() + ": " + errnoText();
    if (error.empty() && std::rename(tmp.c_str(), file_.c_str()) != 0)
      error = "cannot replace " + file_.string() + ": " + errnoText();
    if (!error.empty()) std::remove(tmp.c_str());
  }
  if (!error.empty()) {
    if (error != lastWriteError_) Log::warning("store: save failed, " + error);
    lastWriteError_ = error;
    return false;
  }
  lastWriteError_.clear();
  // The rename is only lasting once the folder's entry is on disk too.
  const fs::path dir = file_.parent_path().empty() ? fs::path(".") : file_.parent_path();
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  ++writeCount_;
  return true;
}

}  // namespace engine
