#include "engine/store/FileReplace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

namespace engine {
namespace fs = std::filesystem;

std::string errnoText(int e) { return std::strerror(e); }

namespace {

std::string temporaryPrefix(const fs::path& file) { return file.filename().string() + ".tmp"; }

void syncFolder(const fs::path& dir) {
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);
  ::close(dfd);
}

}  // namespace

std::string uniqueSuffix() {
  static std::mutex m;
  static std::mt19937_64 random{(static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}() ^
                                static_cast<uint64_t>(::getpid())};
  uint64_t n = 0;
  {
    std::lock_guard<std::mutex> lock(m);
    n = random();
  }
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(n));
  return buf;
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string replaceFile(const fs::path& file, std::string_view text, bool durable) {
  const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  fs::path tmp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    tmp = dir / (temporaryPrefix(file) + "-" + uniqueSuffix());
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return "cannot create a temporary file for " + file.string() + ": " + errnoText(errno);
    if (fd < 0) continue;
    // Held until the rename: another run's removeLeftoverTemporaries() sees
    // the file in use. Should it have removed the file in the instant before
    // the lock, start again under a new name.
    struct stat st {};
    if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) return "cannot create a temporary file for " + file.string();

  std::string error;
  // The random part of the name stays out of messages: the same failure reads the same.
  if (!writeAll(fd, text)) error = "cannot write the temporary file for " + file.string() + ": " + errnoText(errno);
  else if (durable && ::fsync(fd) != 0)
    error = "cannot write the temporary file for " + file.string() + ": " + errnoText(errno);
  else if (::rename(tmp.c_str(), file.c_str()) != 0) error = "cannot replace " + file.string() + ": " + errnoText(errno);
  if (!error.empty()) ::unlink(tmp.c_str());
  if (::close(fd) != 0 && error.empty()) error = "cannot close " + file.string() + ": " + errnoText(errno);
  if (!error.empty()) return error;
  // The rename is only lasting once the folder's entry is on disk too.
  if (durable) syncFolder(dir);
  return {};
}

int removeLeftoverTemporaries(const fs::path& file) {
  const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  const std::string prefix = temporaryPrefix(file);
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name != prefix && name.rfind(prefix + "-", 0) != 0) continue;
    const fs::path p = it->path();
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) continue;
    bool leftover = !S_ISREG(st.st_mode);  // a link or anything else planted there
    if (!leftover) {
      const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) continue;
      leftover = ::flock(fd, LOCK_EX | LOCK_NB) == 0;  // no running process holds it
      if (leftover && ::unlink(p.c_str()) == 0) ++removed;
      ::close(fd);  // after the unlink, so no writer takes it in between
      continue;
    }
    if (::unlink(p.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace engine
