#include "engine/store/PersistentStore.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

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

// Why `j` is not a valid store, or "" if it is.
std::string validate(const Json& j) {
  if (!j.is_object()) return std::string("the top level is ") + j.type_name() + ", not an object";
  for (auto& [key, v] : j.items()) {
    bool ok = false;
    if (v.is_number_unsigned()) ok = v.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX);
    else if (v.is_number_integer()) {
      const int64_t n = v.get<int64_t>();
      ok = n >= INT32_MIN && n <= INT32_MAX;
    }
    if (!ok) return "the value of \"" + key + "\" is " + v.dump() + ", not a 32-bit integer";
  }
  return {};
}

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

void PersistentStore::load() {
  std::error_code ec;
  const fs::file_status st = fs::status(file_, ec);
  if (st.type() == fs::file_type::not_found) return;  // first run: defaults
  std::string text;
  std::ifstream in;
  if (st.type() == fs::file_type::regular) in.open(file_, std::ios::binary);
  if (in.is_open()) {
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  if (!in.is_open() || in.bad()) {
    // Not ours to replace: keep it, and every change in memory.
    Log::warning("store: cannot read " + file_.string() + "; the saved state is kept in memory only");
    file_.clear();
    return;
  }
  Json j;
  std::string reason;
  try {
    j = Json::parse(text);
    reason = validate(j);
  } catch (const Json::exception& e) {
    reason = text.empty() ? std::string("the file is empty") : std::string(e.what());
  }
  if (!reason.empty()) {
    moveAside(reason);
    return;
  }
  for (auto& [key, v] : j.items()) values_[key] = static_cast<int>(v.get<int64_t>());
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
