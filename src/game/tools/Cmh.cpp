#include "game/tools/Cmh.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace game {

namespace fs = std::filesystem;

namespace {

// When this run of the program began: names the run's own folder of pictures.
const std::time_t kRunStart = std::time(nullptr);

// What this run of the program has done with its pictures, across scene loads
// (each load makes a new recorder).
struct RunRecord {
  // Lets a recorder made after a scene load recognise files in the folder as this run's own.
  std::set<std::string> written;            // every picture path this run asked for
  std::map<std::string, std::string> runFolder;  // a folder -> where this run's pictures go instead
  std::set<std::string> warned;             // folders already warned about
};

RunRecord& run() {
  static RunRecord r;
  return r;
}

void warnOnce(const std::string& folder, const std::string& text) {
  // insert reports true only for a new entry, so each key is logged once per run.
  if (run().warned.insert(folder).second) engine::Log::warning(text);
}

std::string runStamp() {
  // Built from the fixed start time, so every folder redirected in this run gets the same stamp.
  std::tm t{};
  localtime_r(&kRunStart, &t);
  char s[32];
  std::strftime(s, sizeof s, "%Y-%m-%d %H-%M-%S", &t);
  return s;
}

bool isPicture(const fs::path& p) {
  const std::string name = p.filename().string();
  // The ending alone is 9 characters, so something must precede it: "0042 shot.png" counts, a bare
  // " shot.png" does not.
  return name.size() > 9 && name.ends_with(" shot.png");
}

// True when the folder holds a picture this run did not write.
bool holdsEarlierPictures(const fs::path& folder) {
  // Errors end the loop instead of throwing, so a folder that cannot be listed counts as holding
  // no earlier pictures.
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (isPicture(it->path()) && !run().written.count(it->path().string())) return true;
  return false;
}

// Whether `folder` really leads inside `data` once every link on the way is
// followed (the part that does not exist yet is taken as written); else why not.
bool leadsInside(const fs::path& folder, const fs::path& data, std::string& why) {
  std::error_code ec;
  const fs::path realData = fs::canonical(data, ec);
  if (ec) {
    why = "cannot examine the data folder " + data.string() + ": " + ec.message();
    return false;
  }
  const fs::path real = fs::weakly_canonical(folder, ec);
  if (ec) {
    why = "cannot examine the folder " + folder.string() + ": " + ec.message();
    return false;
  }
  auto [d, f] = std::mismatch(realData.begin(), realData.end(), real.begin(), real.end());
  if (d == realData.end()) return true;
  why = "the folder " + folder.string() + " leads outside the data folder (to " + real.string() + ")";
  return false;
}

}  // namespace

std::string Cmh::fileName(const std::string& folder, uint64_t frame) {
  char number[32];
  // Pads to at least four digits and never truncates: frame 42 gives "0042", frame 12345 keeps all
  // five.
  std::snprintf(number, sizeof number, "%04llu", static_cast<unsigned long long>(frame));
  return folder + "/" + number + " shot.png";
}

std::string Cmh::resolveFolder(const std::string& dataFolder, const std::string& folder) {
  // Normalising first leaves any remaining ".." at the front, so checking the first element is
  // enough: "a/../../b" becomes "../b" and is refused, while "a/./b" becomes "a/b" and passes.
  // Rooted paths are refused because joining one would discard the data folder.
  const fs::path p = fs::path(folder).lexically_normal();
  const std::string first = p.empty() ? std::string() : p.begin()->string();
  if (folder.empty() || p.has_root_path() || first == ".." || first == ".") return {};
  return ((dataFolder.empty() ? fs::path(".") : fs::path(dataFolder)) / p).string();
}

void Cmh::start() { prepare(); }

void Cmh::prepare() {
  if (prepared_) return;
  prepared_ = true;
  const std::string data = engine::Platform::current().dataFolder();
  std::string where = resolveFolder(data, folder);
  if (where.empty()) {
    warnOnce("\n" + folder, "screen recorder: the folder \"" + folder +
                                "\" is not a relative path inside the data folder; using \"ScreenshotFolder\"");
    where = resolveFolder(data, "ScreenshotFolder");
  }
  dir_ = where;
  const fs::path dataPath = data.empty() ? fs::path(".") : fs::path(data);
  std::error_code ec;
  // A data folder that cannot be used has been reported by the saved state.
  if (!fs::is_directory(dataPath, ec) || ::access(dataPath.c_str(), W_OK | X_OK) != 0) return;
  // A link inside the data folder must not take the pictures elsewhere: the
  // folder is checked before it is made (nothing is made outside) and after.
  std::string why;
  usable_ = leadsInside(dir_, dataPath, why) && engine::Platform::current().createFolders(dir_, &why) &&
            leadsInside(dir_, dataPath, why);
  if (!usable_) {
    warnOnce(dir_, "screen recorder: " + why + "; no pictures are taken");
    return;
  }
  // Pictures of an earlier run stay: this run writes beside them, in a folder of its own.
  if (!run().runFolder.count(dir_) && holdsEarlierPictures(dir_)) moveToRunFolder();
}

void Cmh::moveToRunFolder() {
  const std::string base = dir_;
  std::string sub = (fs::path(base) / runStamp()).string();
  std::error_code ec;
  for (int n = 2; fs::exists(sub, ec); ++n) sub = (fs::path(base) / (runStamp() + " (" + std::to_string(n) + ")")).string();
  std::string why;
  if (!engine::Platform::current().createFolders(sub, &why)) {
    warnOnce(sub, "screen recorder: " + why + "; no pictures are taken");
    usable_ = false;
    return;
  }
  run().runFolder[base] = sub;
  engine::Log::warning("screen recorder: " + base + " holds pictures of an earlier run; this run's go to " + sub);
}

std::string Cmh::currentFolder() const {
  auto it = run().runFolder.find(dir_);
  return it == run().runFolder.end() ? dir_ : it->second;
}

void Cmh::capture() {
  prepare();
  if (!usable_) return;
  std::string path = fileName(currentFolder(), engine().time().frameCount);
  std::error_code ec;
  // Catches a foreign file that prepare did not see, such as one that appeared afterwards. Once
  // the folder is redirected, this test no longer applies.
  if (!run().written.count(path) && fs::exists(path, ec) && !run().runFolder.count(dir_)) {
    // A file this run did not write: never replaced.
    moveToRunFolder();
    if (!usable_) return;
    // The folder has just changed, so the path must be built again.
    path = fileName(currentFolder(), engine().time().frameCount);
  }
  // Noted when requested, so a later check does not take the picture for a foreign one.
  run().written.insert(path);
  engine::Platform::current().requestCapture(path);
}

void Cmh::sC() {
  capture();
  snap = true;
  showLooks();
}

void Cmh::stop() {
  snap = false;
  showLooks();
}

void Cmh::showLooks() {
  // Entry 0 is the idle look and entry 1 the recording look; the comparison turns on the one that
  // matches snap.
  for (size_t i = 0; i < looks.size() && i < 2; ++i)
    if (engine::SceneObject* o = looks[i].get()) o->setActive((i == 1) == snap);
}

void Cmh::toggle() {
  if (snap) stop();
  else sC();
}

void Cmh::update() {
  if (!key.empty() && engine().keys().pressed(key)) toggle();
  if (!snap) return;
  // Time builds up only while recording. The reset drops any excess, so with frames of 0.3 seconds
  // a picture comes every seventh frame, at 2.1 seconds.
  timecheck += engine().time().deltaTime;
  if (timecheck >= 2.0f) {
    timecheck = 0;
    capture();
  }
}

void Cmh::describe(engine::TypeBuilder<Cmh>& t) {
  t.field("folder", &Cmh::folder)
      .field("frameRate", &Cmh::frameRate)
      .field("snap", &Cmh::snap)
      .field("key", &Cmh::key)
      .field("looks", &Cmh::looks);
  t.state("timecheck", &Cmh::timecheck);
  t.op("sC", &Cmh::sC).op("stop", &Cmh::stop).op("toggle", &Cmh::toggle);
}

}  // namespace game
