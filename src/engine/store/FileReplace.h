#pragma once
// Replacing a file whole, so that a reader (or the next run after a crash)
// sees the old content or the new, never half of one.
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Writes `text` to a temporary file in `file`'s folder under a name of its own
// (`<name>.tmp-<16 hex digits>`, created exclusively: never an existing file
// and never through a link), then renames it over `file`. With `durable`, the
// temporary file is synced to disk before the rename and the folder after it,
// so the new content outlasts a power cut. Returns "" or what went wrong; on
// failure `file` is as it was and no temporary file is left. Safe to call from
// any thread, and from several processes on the same file: each rename puts
// one complete file in place, and the last one wins.
std::string replaceFile(const std::filesystem::path& file, std::string_view text, bool durable);

// Removes what replaceFile() may have left beside `file` in an earlier run
// (a process killed between creating its temporary file and renaming it),
// `<name>.tmp` of older versions, and anything planted under such a name that
// is not a regular file (a link is removed, never followed). A temporary file
// that another running process is still writing is left alone. Returns how
// many were removed.
int removeLeftoverTemporaries(const std::filesystem::path& file);

// Writes all of `text` to `fd`, going on after interrupted and partial
// writes; false on an error (errno tells which).
bool writeAll(int fd, std::string_view text);

// What an errno value means, in words.
std::string errnoText(int e);

// 16 random hex digits for a temporary file's name: a name no other run or
// thread picks. Safe to call from any thread.
std::string uniqueSuffix();

}  // namespace engine
