#pragma once
#include <string>
#include <vector>

#include "engine/data/Fields.h"

namespace game {

// Saves pictures of the screen: one at once when recording is switched on,
// then one every 2 s of game time while it stays on, named by frame count.
// The folder is a relative path under the data folder, and where it really
// leads (every link followed) stays inside the real data folder; a folder that holds
// pictures of an earlier run gets a subfolder for this run, named by the time
// the run began, so no earlier picture is written over.
class Cmh : public engine::Component {
  QUIVER_COMPONENT(Cmh)
 public:
  std::string folder = "ScreenshotFolder";
  int frameRate = 1;
  bool snap = false;
  // Optional: the key that switches recording on and off ("F9"), and the two
  // looks of a record control (0 shown while idle, 1 while recording).
  std::string key;
  std::vector<engine::Handle<engine::SceneObject>> looks;

  void start() override;
  void update() override;

  void sC();
  void stop();
  // sC when idle, stop when recording (the recorder's key).
  void toggle();

  // "<folder>/0007 shot.png": the frame count with at least four digits.
  static std::string fileName(const std::string& folder, uint64_t frame);
  // `folder` under `dataFolder` (the working folder when that is empty), or ""
  // when `folder` is empty, absolute or climbs out with "..".
  static std::string resolveFolder(const std::string& dataFolder, const std::string& folder);
  // Where this recorder's pictures go now.
  std::string currentFolder() const;

  static void describe(engine::TypeBuilder<Cmh>& t);

 private:
  void prepare();
  void showLooks();
  void capture();
  void moveToRunFolder();
  float timecheck = 0;
  bool prepared_ = false;
  bool usable_ = false;
  std::string dir_;
};

}  // namespace game
