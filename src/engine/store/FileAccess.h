#pragma once
// Opening files that may not be what their names say: a data file that is a
// pipe, a folder or a device, an output path that is a link, a pipe or a
// terminal. Nothing here blocks on a pipe without a writer, follows a link
// out of what was asked, or throws.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Why a file could not be read, for a caller that tells the cases apart.
enum class ReadStatus { Ok, Missing, NotRegular, TooLarge, Unreadable };

struct ReadResult {
  ReadStatus status = ReadStatus::Ok;
  // "" when read; else what is wrong, without the path: "does not exist",
  // "is not a regular file (a pipe)", "is larger than 4194304 bytes",
  // "cannot be read: Permission denied".
  std::string error;
  explicit operator bool() const { return status == ReadStatus::Ok; }
};

// Reads the whole of the regular file at `path` (a link is followed) into
// `out`, at most `maxBytes` of it. Anything else (a folder, a pipe, a device,
// a socket) is refused before it is opened, and the file is opened without
// blocking, so a pipe put in its place between the look and the open is
// refused too rather than waited on.
ReadResult readRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string& out);

// What a kind of file is called in a message: "a folder", "a pipe", "a device", ...
std::string fileKindName(const std::filesystem::path& path);

// An output file the user names on the command line (a state dump, a
// recording, a screen capture).
//   - absent, or a regular file: replaced whole (through a temporary file
//     beside it and a rename). A link to a regular file is kept and the file
//     it leads to is replaced.
//   - a pipe (one with a reader) or a terminal: written through.
//   - anything else (a folder, another device, a socket, a link to nothing or
//     a loop of links): refused.
enum class OutputKind { Replace, Stream, Refused };
struct OutputPlan {
  OutputKind kind = OutputKind::Refused;
  std::filesystem::path file;  // what is replaced or written through
  std::string error;           // Refused: why, naming the path
};
OutputPlan planOutput(const std::filesystem::path& path);

// Writes `bytes` to `path` as planOutput() says (a missing folder is created
// first). Returns "" or what went wrong, naming the path; a failed
// replacement leaves the file as it was and no temporary file.
std::string writeOutputFile(const std::filesystem::path& path, std::string_view bytes);

// Opens `path` for writing as it grows (a recording): a pipe or terminal is
// opened as it is; otherwise an empty file that starts with `header` takes
// the place of what was there in one rename. Returns a file descriptor, or -1
// with `error` set.
int openOutputStream(const std::filesystem::path& path, std::string_view header, std::string& error);

}  // namespace engine
