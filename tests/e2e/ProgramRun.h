#pragma once
// Running the quiver program as a child process, as a user or a script does.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace e2e {

struct RunResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out, err;
};

std::string readText(const std::filesystem::path& p);
// The JSON in a file; a test failure (and null) when it is missing or malformed.
nlohmann::json readJson(const std::filesystem::path& p);
// The object of a state dump at `path` ("Parent/Child"), or nullptr.
const nlohmann::json* objectAt(const nlohmann::json& dump, const std::string& path);
// `part`, `n` times over.
std::string repeated(const std::string& part, int n);

// Runs `program` with `args` (no shell), with `env` entries ("NAME=value") set
// over this process's environment; its output goes to files in `scratch`.
// `whileRunning` is called every few milliseconds with the child's pid until
// it ends; after `timeout` it is killed (a test failure).
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& env, const std::filesystem::path& scratch,
                     const std::function<void(pid_t)>& whileRunning = nullptr,
                     std::chrono::seconds timeout = std::chrono::seconds(90));

// A fresh folder under /tmp, removed by the destructor unless `keep()`.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::filesystem::path& path() const { return path_; }
  void keep() { keep_ = true; }

 private:
  std::filesystem::path path_;
  bool keep_ = false;
};

}  // namespace e2e
