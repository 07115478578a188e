#include "engine/data/Fields.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace engine {

namespace detail {

std::string typeError(const char* expected, const Json& got) {
  std::string shown = got.dump();
  if (shown.size() > 40) shown = shown.substr(0, 37) + "...";
  return std::string("expected ") + expected + ", got " + shown;
}

Json objectRefJson(const SceneObject* o) {
  if (!o) return nullptr;
  return Json{{"path", o->path()}, {"id", o->id()}};
}

}  // namespace detail

std::string FieldCodec<int>::read(const Json& j, int& v, LoadContext&) {
  if (j.is_number_integer()) {
    const auto n = j.get<int64_t>();
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
      return detail::typeError("a 32-bit whole number", j);
    v = static_cast<int>(n);
    return {};
  }
  if (j.is_number_float()) {
    const double d = j.get<double>();
    if (std::floor(d) == d && d >= std::numeric_limits<int32_t>::min() && d <= std::numeric_limits<int32_t>::max()) {
      v = static_cast<int>(d);
      return {};
    }
  }
  return detail::typeError("a whole number", j);
}

static std::string readFloats(const Json& j, float* out, size_t n, const char* what) {
  if (!j.is_array() || j.size() != n) return detail::typeError(what, j);
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) return detail::typeError(what, j);
    out[i] = j[i].get<float>();
  }
  return {};
}

std::string FieldCodec<Vec2>::read(const Json& j, Vec2& v, LoadContext&) {
  float f[2] = {};
  std::string err = readFloats(j, f, 2, "[x, y]");
  if (err.empty()) v = Vec2(f[0], f[1]);
  return err;
}

std::string FieldCodec<Vec3>::read(const Json& j, Vec3& v, LoadContext&) {
  float f[3] = {};
  if (j.is_array() && j.size() == 2) {  // a 2D position leaves z at 0
    std::string err = readFloats(j, f, 2, "[x, y, z]");
    if (err.empty()) v = Vec3(f[0], f[1], 0);
    return err;
  }
  std::string err = readFloats(j, f, 3, "[x, y, z]");
  if (err.empty()) v = Vec3(f[0], f[1], f[2]);
  return err;
}

Json FieldCodec<Color>::write(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }

std::string FieldCodec<Color>::read(const Json& j, Color& c, LoadContext&) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    unsigned r = 0, g = 0, b = 0, a = 255;
    const bool ok = (s.size() == 7 && std::sscanf(s.c_str(), "#%2x%2x%2x", &r, &g, &b) == 3) ||
                    (s.size() == 9 && std::sscanf(s.c_str(), "#%2x%2x%2x%2x", &r, &g, &b, &a) == 4);
    if (!ok) return detail::typeError("a colour \"#rrggbb\" or \"#rrggbbaa\"", j);
    c = Color{r / 255.f, g / 255.f, b / 255.f, a / 255.f};
    return {};
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float f[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return detail::typeError("a colour [r, g, b, a]", j);
      f[i] = j[i].get<float>();
    }
    c = Color{f[0], f[1], f[2], f[3]};
    return {};
  }
  return detail::typeError("a colour [r, g, b, a] or \"#rrggbb\"", j);
}

const FieldInfo* TypeInfo::field(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OperationInfo* TypeInfo::operation(std::string_view n) const {
  for (auto& o : operations)
    if (o.name == n) return &o;
  return nullptr;
}

TypeRegistry& TypeRegistry::instance() {
  static TypeRegistry registry;
  return registry;
}

const TypeInfo* TypeRegistry::find(std::string_view typeName) const {
  for (auto& t : types_)
    if (t->name == typeName) return t.get();
  return nullptr;
}

}  // namespace engine
