/*
 * Starts a program with its output sent to files, polls it until it ends or runs out of time, then
 * hands back its exit status and both texts. The other helpers read those files and the JSON dumps
 * a run leaves behind, and search a dump by object path. Problems are recorded as test failures
 * rather than thrown, so callers still get a value back and must check it.
 */
#include "ProgramRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;
using nlohmann::json;

// The result points into `dump`, so it is valid only while that value lives unchanged.
const nlohmann::json* objectAt(const nlohmann::json& dump, const std::string& path) {
  for (const auto& o : dump["objects"])
    if (o.value("path", "") == path) return &o;
  return nullptr;
}

std::string repeated(const std::string& part, int n) {
  std::string out;
  // A negative `n` would become a huge size_t, so it counts as 0 here.
  out.reserve(part.size() * static_cast<size_t>(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) out += part;
  return out;
}

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

json readJson(const fs::path& p) {
  const std::string text = readText(p);
  EXPECT_FALSE(text.empty()) << p << " is missing or empty";
  try {
    // Empty text also throws here, so a missing file records two failures and still returns null.
    return json::parse(text);
  } catch (const json::exception& e) {
    ADD_FAILURE() << p << ": " << e.what();
    return json();
  }
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& env, const fs::path& scratch,
                     const std::function<void(pid_t)>& whileRunning, std::chrono::seconds timeout) {
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // Whole names are compared: an override "A=1" drops an inherited "A=2" but keeps "AB=2".
    for (const auto& o : env) replaced = replaced || o.substr(0, o.find('=')) == name;
    if (!replaced) envStrings.push_back(entry);
  }
  for (const auto& o : env) envStrings.push_back(o);
  std::vector<char*> envp;
  // Pointers are taken only once `envStrings` is complete, since a later push_back could move the
  // strings.
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  const fs::path outPath = scratch / "stdout.txt", errPath = scratch / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // O_TRUNC makes a second run in the same folder replace the first one's output.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  RunResult r;
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << program;
    return r;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int wstatus = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Collects the killed child; having ended by a signal, it gets status -1 below.
      waitpid(pid, &wstatus, 0);
      ADD_FAILURE() << program << " did not end in time";
      break;
    }
    // The child has not been reaped yet, so `pid` still refers to it even if it has just exited.
    if (whileRunning) whileRunning(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.out = readText(outPath);
  r.err = readText(errPath);
  return r;
}

ScratchFolder::ScratchFolder() {
  // A writable array, because mkdtemp replaces the X's in place.
  char tmpl[] = "/tmp/quiver-e2e-XXXXXX";
  if (mkdtemp(tmpl)) path_ = tmpl;
  else ADD_FAILURE() << "cannot make a scratch folder";
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  if (keep_) {
    std::fprintf(stderr, "kept %s\n", path_.c_str());
    return;
  }
  // With an error code, a failed removal doesn't throw out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

}  // namespace e2e
