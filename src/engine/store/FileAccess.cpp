/*
 * Reads regular files under a size limit and opens output paths by what stands at them. Both
 * writing functions first ask planOutput(), which only looks and changes nothing, then either go
 * through openStream() or put a new file in place by a rename. Reading and stream opening check
 * the kind twice, by path before the open and on the descriptor after it, because the path can
 * change in between. Failures come back as text built from errno, so errno has to be read before
 * another call can overwrite it.
 */
#include "engine/store/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/store/FileReplace.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// Names only kinds other than regular: a regular mode would come out as "not a file", so callers
// test S_ISREG first.
std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a link";
  return "not a file";
}

// Terminals by their device numbers (the kernel's list of devices): the
// virtual consoles and serial lines (4), the controlling terminal and the
// console (5), pseudo-terminals (136 to 143). Only these are opened to ask:
// opening some other devices does something (a watchdog starts counting).
bool terminalDevice(const struct stat& st) {
  if (!S_ISCHR(st.st_mode)) return false;
  // For example, a pseudo-terminal with major 136 passes, while /dev/null on Linux has major 1, so
  // planOutput() refuses it.
  const unsigned m = major(st.st_rdev);
  return m == 4 || m == 5 || (m >= 136 && m <= 143);
}

// Opens a pipe or terminal for writing without waiting for a reader, then
// lets the writes block as they would on any pipe.
int openStream(const fs::path& file, std::string& error) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // A non-blocking, write-only open of a pipe fails with ENXIO when no process has it open for
    // reading.
    error = errno == ENXIO ? file.string() + " is a pipe that nobody reads"
                           : file.string() + " cannot be opened: " + errnoText(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || (terminalDevice(st) && ::isatty(fd)))) {
    ::close(fd);
    error = file.string() + " is not a regular file, a pipe or a terminal";
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // Left non-blocking, a full pipe would fail with EAGAIN, which writeAll() reports as a failed
  // write instead of waiting.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

void makeParent(const fs::path& file) {
  std::error_code ec;
  // The error code is dropped here: if the folder is still absent, creating the temporary file in
  // it fails and that is reported.
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
}

}  // namespace

std::string fileKindName(const fs::path& path) {
  // stat() follows links, so a link is named after its target and a dangling one is "missing".
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "missing";
  if (S_ISREG(st.st_mode)) return "a file";
  return kindOf(st.st_mode);
}

ReadResult readRegularFile(const fs::path& path, size_t maxBytes, std::string& out) {
  out.clear();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {ReadStatus::Missing, "does not exist"};
    return {ReadStatus::Unreadable, "cannot be read: " + errnoText(errno)};
  }
  if (!S_ISREG(st.st_mode)) return {ReadStatus::NotRegular, "is not a regular file (" + kindOf(st.st_mode) + ")"};
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {ReadStatus::Unreadable, "cannot be read: " + errnoText(errno)};
  ReadResult result;
  // Fills st again from the descriptor, so the kind and size tested below belong to the file
  // actually opened.
  if (::fstat(fd, &st) != 0) {
    result = {ReadStatus::Unreadable, "cannot be read: " + errnoText(errno)};
  } else if (!S_ISREG(st.st_mode)) {
    result = {ReadStatus::NotRegular, "is not a regular file (" + kindOf(st.st_mode) + ")"};
  } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    result = {ReadStatus::TooLarge, "is larger than " + std::to_string(maxBytes) + " bytes"};
  } else {
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // A file that grows while it is read is read up to the bound and one byte more.
    for (;;) {
      // The reported size is only a first guess. With maxBytes 100000 and a size of 10, the buffer
      // grows from 10 to 65546, then to 100001 if data keeps coming; filling that proves the file
      // too large. A file reporting size 0 is still read, as the buffer grows before the first
      // read.
      if (got == out.size()) {
        if (out.size() > maxBytes) break;
        out.resize(std::min(maxBytes + 1, out.size() + 65536));
      }
      const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = {ReadStatus::Unreadable, "cannot be read: " + errnoText(errno)};
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    out.resize(got);
    if (result && got > maxBytes) result = {ReadStatus::TooLarge, "is larger than " + std::to_string(maxBytes) + " bytes"};
  }
  ::close(fd);
  // A failed read leaves no partial data with the caller.
  if (!result) out.clear();
  return result;
}

OutputPlan planOutput(const fs::path& path) {
  OutputPlan plan;
  plan.file = path;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Saved because the lstat() below may change errno.
    const int e = errno;
    struct stat link {};
    // stat() finds nothing but lstat() does, so the link itself exists and its target doesn't. The
    // plan stays Refused, its default.
    if (e == ENOENT && ::lstat(path.c_str(), &link) == 0) {
      plan.error = path.string() + " is a link that leads nowhere";
    } else if (e == ENOENT) {
      plan.kind = OutputKind::Replace;  // absent (its folder may be created)
    } else {
      plan.error = path.string() + " cannot be used: " + errnoText(e);
    }
    return plan;
  }
  if (S_ISREG(st.st_mode)) {
    plan.kind = OutputKind::Replace;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      std::error_code ec;
      // Renaming over the link would replace the link itself. With the resolved path, the
      // temporary file is also made in the target's folder, which keeps the rename within one
      // folder.
      plan.file = fs::canonical(path, ec);
      if (ec) {
        plan.kind = OutputKind::Refused;
        plan.error = path.string() + " cannot be used: " + ec.message();
      }
    }
    return plan;
  }
  if (S_ISFIFO(st.st_mode) || terminalDevice(st)) {
    plan.kind = OutputKind::Stream;
    return plan;
  }
  plan.error = path.string() + " is not a regular file, a pipe or a terminal (" + kindOf(st.st_mode) + ")";
  return plan;
}

std::string writeOutputFile(const fs::path& path, std::string_view bytes) {
  const OutputPlan plan = planOutput(path);
  if (plan.kind == OutputKind::Refused) return plan.error;
  if (plan.kind == OutputKind::Replace) {
    makeParent(plan.file);
    // Passing false skips the fsync, so success doesn't mean the bytes have reached the disk.
    return replaceFile(plan.file, bytes, false);
  }
  std::string error;
  const int fd = openStream(plan.file, error);
  if (fd < 0) return error;
  if (!writeAll(fd, bytes)) error = "cannot write " + path.string() + ": " + errnoText(errno);
  // close() can report a late write error; an earlier error is kept since it came first.
  if (::close(fd) != 0 && error.empty()) error = "cannot write " + path.string() + ": " + errnoText(errno);
  return error;
}

// The caller owns the returned descriptor and closes it. Unlike writeOutputFile(), this creates no
// missing folder, so that case returns -1.
int openOutputStream(const fs::path& path, std::string_view header, std::string& error) {
  const OutputPlan plan = planOutput(path);
  if (plan.kind == OutputKind::Refused) {
    error = plan.error;
    return -1;
  }
  int fd = -1;
  if (plan.kind == OutputKind::Stream) {
    fd = openStream(plan.file, error);
    if (fd >= 0 && !writeAll(fd, header)) {
      error = "cannot write " + path.string() + ": " + errnoText(errno);
      ::close(fd);
      return -1;
    }
    return fd;
  }
  // A new file under a name of its own, renamed over what was there.
  const fs::path dir = plan.file.parent_path().empty() ? fs::path(".") : plan.file.parent_path();
  fs::path tmp;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    tmp = dir / (plan.file.filename().string() + ".tmp-" + uniqueSuffix());
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Only a name already taken is worth another try; other errors would recur under a new name.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = path.string() + ": cannot be created: " + errnoText(errno);
    return -1;
  }
  // The header goes in before the rename, so the path never shows a new file without it. The
  // descriptor follows the file through the rename, and later writes land in the file now at the
  // path.
  if (!writeAll(fd, header) || ::rename(tmp.c_str(), plan.file.c_str()) != 0) {
    error = path.string() + ": cannot be created: " + errnoText(errno);
    ::unlink(tmp.c_str());
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace engine
