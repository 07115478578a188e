/*
 * Turns live scene objects into JSON for the state dump. dumpObjects walks the engine and appends
 * one dumpObject result for each object visited, holding its identity, pose and components. Pose
 * values pass through vec and tidy, and field values through tidyFloats, which keeps float noise
 * out of the text.
 */
#include "engine/data/ObjectDump.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"

namespace engine {
namespace {

// Dumped poses are rounded to 1e-4 so that float noise (359.99998 for 0) does
// not show; -0 is written as 0.
double tidy(float v, bool angle = false) {
  // Rounding has to come before the wrap: 359.99998 first becomes 360.0, and only then does the
  // test below turn it into 0.
  double r = std::round(static_cast<double>(v) * 1e4) / 1e4;
  if (angle && r >= 360.0) r -= 360.0;
  return r == 0 ? 0.0 : r;
}
Json vec(const Vec3& v, bool angle = false) {
  return Json::array({tidy(v.x, angle), tidy(v.y, angle), tidy(v.z, angle)});
}

// Field values are floats widened to double; writing them in the float's own
// shortest form shows 0.1 rather than 0.10000000149011612.
void tidyFloats(Json& j) {
  if (j.is_number_float()) {
    const double d = j.get<double>();
    const float f = static_cast<float>(d);
    // A double that no float equals exactly was not widened from one, so it keeps all its digits.
    // NaN and infinities are left as they are too.
    if (static_cast<double>(f) != d || !std::isfinite(f)) return;
    const double shortest = shortestDecimal(f);
    j = shortest == 0 ? 0.0 : shortest;
  } else if (j.is_structured()) {
    for (auto& e : j) tidyFloats(e);
  }
}

}  // namespace

Json dumpObject(const SceneObject& o) {
  Json j;
  j["id"] = o.id();
  j["name"] = o.name();
  j["path"] = o.path();
  j["tag"] = o.tag();
  j["active"] = o.activeInHierarchy();
  j["activeSelf"] = o.activeSelf();
  j["keep"] = o.keepAcrossLoads();
  const Transform& t = o.transform();
  j["position"] = vec(t.position());
  j["localPosition"] = vec(t.localPosition());
  j["euler"] = vec(t.localEulerAngles(), true);
  j["worldEuler"] = vec(t.eulerAngles(), true);
  j["scale"] = vec(t.localScale());
  Json comps = Json::array();
  for (Component* c : o.components()) {
    Json cj;
    cj["type"] = c->typeName();
    cj["enabled"] = c->enabled();
    // A component without a registered type shows only its type and enabled state.
    if (const TypeInfo* type = TypeRegistry::instance().of(*c))
      for (auto& f : type->fields) {
        try {
          Json value = f.write(*c);
          tidyFloats(value);
          cj[f.name] = std::move(value);
        } catch (const std::exception& e) {
          // One failing field does not end the dump: it shows as null and the loop goes on.
          cj[f.name] = nullptr;
          Log::warning("cannot dump " + f.name + " of " + type->name + " on '" + o.path() + "': " + e.what());
        }
      }
    comps.push_back(std::move(cj));
  }
  j["components"] = std::move(comps);
  return j;
}

Json dumpObjects(const Engine& engine) {
  Json out = Json::array();
  engine.visit([&](SceneObject& o) { out.push_back(dumpObject(o)); });
  return out;
}

}  // namespace engine
