#pragma once
#include <set>
#include <string>

#include "engine/core/System.h"

struct SDL_Renderer;

namespace engine {

// Reads what the renderer has drawn and writes it to a PNG file, creating the
// file's folder with its parents. The picture is made in memory and written
// as writeOutputFile() writes (engine/store/FileAccess.h): a regular file is
// replaced whole through a temporary file, so a failed write (a full disk)
// leaves no broken picture. Returns "" or why it could not.
std::string writePngCapture(SDL_Renderer* renderer, const std::string& path);

// The last system of the frame: once everything (the UI included) is drawn,
// writes the screen captures asked for this frame, then presents the frame.
// Headless (no renderer) the requests are only recorded by the platform. A
// capture that cannot be written is warned about once for its folder.
class PresentSystem : public System {
 public:
  void render(Engine& engine) override;
  // How many capture files this system has written (tests, the app's summary).
  int written() const { return written_; }

 private:
  int written_ = 0;
  std::set<std::string> failedFolders_;
};

}  // namespace engine
