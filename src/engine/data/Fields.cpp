#include "engine/data/Fields.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/Log.h"
#include "engine/data/JsonMessages.h"

namespace engine {

namespace {

// Builds a JSON text's value as the parser reads it, and stops at the first
// array or object nested deeper than the limit, noting where it is: the text is
// read once, and nothing past the limit is ever built or walked.
class BoundedBuilder final : public nlohmann::json_sax<Json> {
 public:
  explicit BoundedBuilder(Json& root) : root_(root) {}
  std::string error, pointer;

  bool null() override { return scalar(Json(nullptr)); }
  bool boolean(bool v) override { return scalar(Json(v)); }
  bool number_integer(number_integer_t v) override { return scalar(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return scalar(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return scalar(Json(v)); }
  bool string(string_t& v) override { return scalar(Json(v)); }
  bool binary(binary_t& v) override { return scalar(Json(v)); }
  bool start_object(std::size_t) override { return open(false); }
  bool key(string_t& k) override {
    open_.back().key = k;
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const Json::exception& e) override {
    error = "malformed JSON: " + printable(withoutJsonPrefix(e.what()), 200);
    return false;
  }

 private:
  // An array or object being read: where its value sits in the tree, and the
  // step of the pointer to its next value (an array's count so far, an
  // object's last key).
  struct Open {
    Json* value;
    bool array;
    size_t index = 0;
    std::string key;
  };
  // Puts `v` where the parse is: the root, the next element of the open array,
  // or the value of the open object's last key.
  Json* put(Json&& v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Open& at = open_.back();
    if (at.array) {
      at.value->push_back(std::move(v));
      return &at.value->back();
    }
    Json& slot = (*at.value)[at.key];
    slot = std::move(v);
    return &slot;
  }
  bool scalar(Json&& v) {
    put(std::move(v));
    next();
    return true;
  }
  bool open(bool array) {
    if (open_.size() >= static_cast<size_t>(kMaxJsonDepth)) {
      for (const Open& o : open_) {
        pointer += '/';
        pointer += o.array ? std::to_string(o.index) : jsonPointerToken(o.key);
      }
      error = "arrays and objects nested more than " + std::to_string(kMaxJsonDepth) + " deep";
      return false;
    }
    Json* value = put(array ? Json::array() : Json::object());
    open_.push_back(Open{value, array, 0, {}});
    return true;
  }
  bool close() {
    open_.pop_back();
    next();
    return true;
  }
  void next() {
    if (!open_.empty() && open_.back().array) ++open_.back().index;
  }
  Json& root_;
  // Pointers into the tree stay good: nothing is added to an array or object
  // while a value inside it is open.
  std::vector<Open> open_;
};

// The start of a value as compact JSON, written until `out` holds `budget`
// characters; arrays and objects deeper than three levels show as "...".
void writePrefix(const Json& v, std::string& out, size_t budget, int depth) {
  // The budget is tested between pieces, not inside them, so the text can end past it; summary
  // makes the final cut.
  if (out.size() >= budget) return;
  if (v.is_string()) {
    out += quote(v.get_ref<const std::string&>());
  } else if (!v.is_structured()) {
    out += v.dump();
  } else if (depth >= 3) {
    // Also bounds the recursion: [[[[1]]]] comes out as [[[[...]]]].
    out += v.is_array() ? "[...]" : "{...}";
  } else {
    out += v.is_array() ? '[' : '{';
    bool first = true;
    for (auto it = v.begin(); it != v.end() && out.size() < budget; ++it) {
      if (!first) out += ',';
      first = false;
      if (v.is_object()) out += quote(it.key()) + ":";
      writePrefix(*it, out, budget, depth + 1);
    }
    // When the loop stopped at the budget, this bracket takes the text past it, so summary sees
    // that it must shorten.
    out += v.is_array() ? ']' : '}';
  }
}

}  // namespace

std::string parseJsonText(std::string_view text, Json& out, std::string& pointer) {
  pointer.clear();
  Json value;
  BoundedBuilder builder(value);
  bool ok = false;
  try {
    ok = Json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::exception& e) {  // the library's own limits: not a crash
    builder.error = "malformed JSON: " + printable(e.what(), 200);
  }
  if (!ok) {
    pointer = builder.pointer;
    return builder.error.empty() ? "malformed JSON" : builder.error;
  }
  // Well formed and shallow; the library's destructor does not recurse, so
  // a value of any size is safe to keep and to drop.
  out = std::move(value);
  return {};
}

namespace detail {

std::string summary(const Json& v) {
  constexpr size_t kShown = 40;
  std::string out;
  writePrefix(v, out, kShown, 0);
  // Keeps at most 37 bytes plus the dots. A byte of the form 10xxxxxx continues a UTF-8 character,
  // so if byte 37 is the second half of a two-byte character, the cut moves back to 36 and drops
  // it whole.
  if (out.size() > kShown) {
    // Cut at a character's boundary.
    size_t cut = kShown - 3;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xc0) == 0x80) --cut;
    out = out.substr(0, cut) + "...";
  }
  return out;
}

std::string typeError(const char* expected, const Json& got) {
  return std::string("expected ") + expected + ", got " + summary(got);
}

std::string checkRange(const Json& j, double lo, double hi) {
  if (j.is_array()) {
    // Each level of nesting puts its own index in front. For [5, 20000] with the range 0 to 10000
    // the result is "[1]: 20000 is out of range (0 to 10000)".
    for (size_t i = 0; i < j.size(); ++i)
      if (std::string e = checkRange(j[i], lo, hi); !e.empty()) return "[" + std::to_string(i) + "]: " + e;
    return {};
  }
  if (!j.is_number()) return {};  // the field's codec says what is wrong
  const double d = j.get<double>();
  if (d >= lo && d <= hi) return {};
  char range[64];
  std::snprintf(range, sizeof range, "%.10g to %.10g", lo, hi);
  return summary(j) + " is out of range (" + range + ")";
}

Json objectRefJson(const SceneObject* o) {
  if (!o) return nullptr;
  return Json{{"path", o->path()}, {"id", o->id()}};
}

}  // namespace detail

std::string FieldCodec<int>::read(const Json& j, int& v, LoadContext&) {
  // This test must come first, because the library's is_number_integer() is true for unsigned
  // numbers too.
  if (j.is_number_unsigned()) {  // past INT64_MAX it would read as a negative number
    if (j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
      return detail::typeError("a 32-bit whole number", j);
    v = static_cast<int>(j.get<uint64_t>());
    return {};
  }
  if (j.is_number_integer()) {
    const auto n = j.get<int64_t>();
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
      return detail::typeError("a 32-bit whole number", j);
    v = static_cast<int>(n);
    return {};
  }
  if (j.is_number_float()) {
    const double d = j.get<double>();
    // Accepts 3.0 as 3. The range is tested before the cast, since converting a double that does
    // not fit an int is undefined. 2.5 is refused as not whole, 3e9 as too large for 32 bits.
    if (std::floor(d) == d && d >= std::numeric_limits<int32_t>::min() && d <= std::numeric_limits<int32_t>::max()) {
      v = static_cast<int>(d);
      return {};
    }
    if (std::floor(d) == d) return detail::typeError("a 32-bit whole number", j);
  }
  return detail::typeError("a whole number", j);
}

// A JSON number as a float: refused unless finite in a float (1e39 is a
// double, but infinity as a float).
static std::string toFloat(const Json& j, float& v) {
  const double d = j.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
    return detail::summary(j) + " is beyond the range of a float";
  v = static_cast<float>(d);
  return {};
}

std::string FieldCodec<float>::read(const Json& j, float& v, LoadContext&) {
  if (!j.is_number()) return detail::typeError("a number", j);
  return toFloat(j, v);
}

// May have filled part of `out` when it fails, so callers pass a local array and copy it only on
// success.
static std::string readFloats(const Json& j, float* out, size_t n, const char* what) {
  if (!j.is_array() || j.size() != n) return detail::typeError(what, j);
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) return detail::typeError(what, j);
    if (std::string e = toFloat(j[i], out[i]); !e.empty()) return "[" + std::to_string(i) + "]: " + e;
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
  // Where 0 is the wrong default the caller must correct it, as the loader does by setting z to 1
  // for a scale.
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
    // The length picks the form, since the shorter pattern would also match the start of the
    // longer one. "#ff8000" scans as 255, 128, 0 and leaves a at 255, giving about (1, 0.5, 0, 1).
    const bool ok = (s.size() == 7 && std::sscanf(s.c_str(), "#%2x%2x%2x", &r, &g, &b) == 3) ||
                    (s.size() == 9 && std::sscanf(s.c_str(), "#%2x%2x%2x%2x", &r, &g, &b, &a) == 4);
    if (!ok) return detail::typeError("a colour \"#rrggbb\" or \"#rrggbbaa\"", j);
    c = Color{r / 255.f, g / 255.f, b / 255.f, a / 255.f};
    return {};
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Alpha stays 1 when only three numbers are given.
    float f[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return detail::typeError("a colour [r, g, b, a]", j);
      if (std::string e = toFloat(j[i], f[i]); !e.empty()) return "[" + std::to_string(i) + "]: " + e;
    }
    c = Color{f[0], f[1], f[2], f[3]};
    return {};
  }
  return detail::typeError("a colour [r, g, b, a] or \"#rrggbb\"", j);
}

// The result points into the vector, so it holds only while no field is added; TypeRegistry::add
// describes a type completely before storing it.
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

// Each TypeInfo has its own allocation, so a returned pointer stays valid when later types make
// the vector grow.
const TypeInfo* TypeRegistry::find(std::string_view typeName) const {
  for (auto& t : types_)
    if (t->name == typeName) return t.get();
  return nullptr;
}

}  // namespace engine
