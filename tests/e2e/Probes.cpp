/*
 * Acts once a frame in each component's update, so that a test can end a run, fill the store,
 * flood the log or follow the pointer. The describe functions register members by name: settings
 * as fields, what PointerTrace gathers as state, and its Add as an operation. ProbeMain.cpp calls
 * registerProbeTypes before app::runMain, so the registry holds the types when the program starts.
 */
#include "Probes.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/store/PersistentStore.h"

namespace e2e {

void QuitAt::describe(engine::TypeBuilder<QuitAt>& t) { t.field("frame", &QuitAt::frame); }

void QuitAt::update() {
  if (engine().time().frameCount == static_cast<uint64_t>(frame)) engine::Platform::current().quit();
}

void StoreWriter::describe(engine::TypeBuilder<StoreWriter>& t) {
  t.field("key", &StoreWriter::key).field("saveAt", &StoreWriter::saveAt);
}

void StoreWriter::update() {
  const auto f = static_cast<int>(engine().time().frameCount);
  auto& store = engine::PersistentStore::current();
  store.set(key, f);
  // Saving after the set puts this frame's number in the file, not the previous one.
  if (f == saveAt) store.save();
}

void Chatter::describe(engine::TypeBuilder<Chatter>& t) { t.field("perFrame", &Chatter::perFrame); }

void Chatter::update() {
  const std::string frame = std::to_string(engine().time().frameCount);
  for (int i = 0; i < perFrame; ++i) engine::Log::warning("chatter " + frame + "." + std::to_string(i));
}

void PointerTrace::describe(engine::TypeBuilder<PointerTrace>& t) {
  t.state("presses", &PointerTrace::presses)
      .state("releases", &PointerTrace::releases)
      .state("lastPress", &PointerTrace::lastPress)
      .state("lastRelease", &PointerTrace::lastRelease)
      .state("position", &PointerTrace::position)
      .state("added", &PointerTrace::added)
      .state("randomMix", &PointerTrace::randomMix);
  t.op("Add", &PointerTrace::Add);
}

void PointerTrace::update() {
  const engine::Pointer& p = engine().pointer();
  if (p.pressedThisFrame) ++presses, lastPress = p.position;
  if (p.releasedThisFrame) ++releases, lastRelease = p.position;
  position = p.position;
  // Order counts in the mix: from zero, draws 5 then 7 give 5 * 31 + 7 = 162, but 7 then 5 give
  // 222. The remainder keeps the next product near 31 million, well within an int.
  randomMix = (randomMix * 31 + engine().random().range(0, 1000)) % 1000003;
}

void registerProbeTypes() {
  auto& r = engine::TypeRegistry::instance();
  r.add<QuitAt>();
  r.add<StoreWriter>();
  r.add<PointerTrace>();
  r.add<Chatter>();
}

}  // namespace e2e
