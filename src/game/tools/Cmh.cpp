#include "game/tools/Cmh.h"

#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"

namespace game {

// A relative folder is taken as it stands, from the program's working folder,
// both when it is made and when the pictures are written.
void Cmh::start() { engine::Platform::current().createFolders(folder); }

std::string Cmh::fileName(const std::string& folder, uint64_t frame) {
  char number[32];
  std::snprintf(number, sizeof number, "%04llu", static_cast<unsigned long long>(frame));
  return folder + "/" + number + " shot.png";
}

void Cmh::capture() {
  engine::Platform::current().requestCapture(fileName(folder, engine().time().frameCount));
}

void Cmh::sC() {
  capture();
  snap = true;
}

void Cmh::stop() { snap = false; }

void Cmh::update() {
  if (!snap) return;
  timecheck += engine().time().deltaTime;
  if (timecheck >= 2.0f) {
    timecheck = 0;
    capture();
  }
}

void Cmh::describe(engine::TypeBuilder<Cmh>& t) {
  t.field("folder", &Cmh::folder).field("frameRate", &Cmh::frameRate).field("snap", &Cmh::snap);
  t.state("timecheck", &Cmh::timecheck);
  t.op("sC", &Cmh::sC).op("stop", &Cmh::stop);
}

}  // namespace game
