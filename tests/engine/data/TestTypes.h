/*
 * Supplies an asset kind and two components for tests of data loading. One component carries
 * fields of many kinds and captures some values when it is created; the other mainly gives a typed
 * handle something to point at. registerTestTypes makes both known to the type registry and ties
 * the asset folder to its parser, so it has to run before data that names them is read.
 */
#pragma once
// Small components and an asset kind that exercise every field codec.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/data/Assets.h"
#include "engine/data/Fields.h"

namespace datatest {

using namespace engine;

// A named asset read from assets/shapes/*.json: {"Name": {"sides": 3}}.
struct Shape {
  static constexpr const char* kAssetFolder = "shapes";
  int sides = 0;
  // Takes a JSON integer and nothing looser: 3 passes, while 3.0 and "3" set the error and give
  // null. On success the error string is left as it was.
  static std::shared_ptr<Shape> fromJson(const std::string&, const Json& j, std::string& error) {
    if (!j.is_object() || !j.contains("sides") || !j["sides"].is_number_integer()) {
      error = "a shape needs whole-number \"sides\"";
      return nullptr;
    }
    auto s = std::make_shared<Shape>();
    s->sides = j["sides"].get<int>();
    return s;
  }
};

class Marker : public Component {
  QUIVER_COMPONENT(Marker)
 public:
  int value = 0;
  static void describe(TypeBuilder<Marker>& t) { t.field("value", &Marker::value); }
};

// Every kind of field; `awake` records what it saw so tests can tell that the
// whole file was built before any creation call.
class Gadget : public Component {
  QUIVER_COMPONENT(Gadget)
 public:
  float speed = 0;
  int count = 0;
  bool flag = false;
  std::string label;
  Vec2 size{0, 0};
  Vec3 offset{0, 0, 0};
  Color tint;
  Handle<SceneObject> target;
  TransformRef follow;
  Handle<Gadget> peer;
  Handle<Marker> marker;
  TemplateRef spawn;
  AssetRef<Shape> shape;
  std::vector<Handle<SceneObject>> list;
  std::vector<float> weights;
  int ticks = 0;  // run-time state

  // Seen at creation.
  float peerSpeedAtAwake = -1;
  // A position no test scene is likely to use, so an awake that did not run differs from one at
  // the origin.
  Vec3 positionAtAwake{-99, -99, -99};
  bool startedAny = false;

  static void describe(TypeBuilder<Gadget>& t) {
    t.field("speed", &Gadget::speed).field("count", &Gadget::count).field("flag", &Gadget::flag);
    t.field("label", &Gadget::label).field("size", &Gadget::size).field("offset", &Gadget::offset);
    t.field("tint", &Gadget::tint).field("target", &Gadget::target).field("follow", &Gadget::follow);
    t.field("peer", &Gadget::peer).field("marker", &Gadget::marker).field("spawn", &Gadget::spawn);
    t.field("shape", &Gadget::shape).field("list", &Gadget::list).field("weights", &Gadget::weights);
    t.state("ticks", &Gadget::ticks);
    // An empty result means the values are accepted: 0 passes, -0.5 gives the message.
    t.check([](Gadget& g) { return g.speed < 0 ? std::string("speed must not be negative") : std::string(); });
  }
  void awake() override {
    // Without a peer the value stays -1, which the check on speed keeps apart from a loaded peer's
    // speed.
    if (Gadget* p = peer.get()) peerSpeedAtAwake = p->speed;
    positionAtAwake = object().transform().position();
  }
  void update() override { ++ticks; }
};

inline void registerTestTypes() {
  TypeRegistry::instance().add<Marker>();
  TypeRegistry::instance().add<Gadget>();
  Assets::registerParser(Shape::kAssetFolder, &Assets::parseAs<Shape>);
}

}  // namespace datatest
