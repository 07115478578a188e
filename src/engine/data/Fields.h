#pragma once
// Field and operation registration: each component type describes its fields
// (read by the scene loader, written by the state dump) and its operations
// (bindable to buttons, callable from input scripts) in one short block:
//
//   void Camera::describe(TypeBuilder<Camera>& t) {
//     t.field("size", &Camera::size).field("background", &Camera::background);
//     t.op("Shake", &Camera::Shake);
//   }
//
// and each module registers its types with registry.add<Camera>().
#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"

namespace engine {

using Json = nlohmann::json;
class TemplateData;  // a loaded template (engine/data/Loader.h)

// What the loader offers a field while it reads a value: references resolve
// against the file being loaded and the assets folder. Every call returns null
// and sets `error` when the reference does not exist.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  virtual SceneObject* resolveObject(const Json& ref, std::string& error) = 0;
  virtual Component* resolveComponent(const Json& ref, const std::function<bool(Component*)>& matches,
                                      std::string& error) = 0;
  virtual std::shared_ptr<const TemplateData> resolveTemplate(const std::string& name, std::string& error) = 0;
  virtual std::shared_ptr<const void> resolveAsset(const char* folder, const std::string& name,
                                                   std::string& error) = 0;
};

// A reference to another object's transform (scene data may name an object
// wherever a transform is wanted).
struct TransformRef {
  Handle<SceneObject> object;
  TransformRef() = default;
  TransformRef(SceneObject* o) : object(o) {}
  Transform* get() const {
    SceneObject* o = object.get();
    return o ? &o->transform() : nullptr;
  }
  explicit operator bool() const { return get() != nullptr; }
  Transform* operator->() const { return get(); }
};

// A template by name, to copy at run time (engine/data/Loader.h: instantiate).
struct TemplateRef {
  std::string name;
  std::shared_ptr<const TemplateData> data;
  explicit operator bool() const { return data != nullptr; }
};

// A named asset read from assets/<T::kAssetFolder>/*.json. T provides
//   static constexpr const char* kAssetFolder = "sprites";
//   static std::shared_ptr<T> fromJson(const std::string& name, const Json&, std::string& error);
template <class T>
struct AssetRef {
  std::string name;
  std::shared_ptr<const T> asset;
  AssetRef() = default;
  AssetRef(std::string n, std::shared_ptr<const T> a) : name(std::move(n)), asset(std::move(a)) {}
  explicit operator bool() const { return asset != nullptr; }
  const T* get() const { return asset.get(); }
  const T* operator->() const { return asset.get(); }
  bool operator==(const AssetRef& o) const { return asset == o.asset; }
};

// --- codecs: how a C++ field type reads from and writes to JSON -------------

template <class T, class = void>
struct FieldCodec;  // no codec: a compile error names the type

// --- JSON text ------------------------------------------------------------------

// Scene, template and asset files hold arrays and objects nested at most this
// deep (the shipped scenes reach 18).
constexpr int kMaxJsonDepth = 100;
// A list field holds at most this many values.
constexpr size_t kMaxListItems = 10000;

// Parses `text` into `out` without ever following deeper nesting than
// kMaxJsonDepth: the value is built as the text is read, and the read stops at
// the first array or object past the limit, so nothing walks a hostile depth.
// Returns "" or the reason (`out` is then left as it was); for nesting too
// deep, `pointer` is the JSON pointer of the first value past the limit, and
// for malformed text it is left empty.
std::string parseJsonText(std::string_view text, Json& out, std::string& pointer);

namespace detail {
std::string typeError(const char* expected, const Json& got);
// A value for a message, at most about 40 characters: a number or boolean as
// written, a string quoted and cut, the start of an array or object.
std::string summary(const Json& v);
// "" when every number in `j` (a number, or arrays of them) is in [lo, hi];
// otherwise the reason, with "[i]: " before it for an element.
std::string checkRange(const Json& j, double lo, double hi);
Json objectRefJson(const SceneObject* o);  // {"path":..., "id":...} or null
}  // namespace detail

template <>
struct FieldCodec<bool> {
  static constexpr const char* kind = "bool";
  static Json write(bool v) { return v; }
  static std::string read(const Json& j, bool& v, LoadContext&) {
    if (!j.is_boolean()) return detail::typeError("a boolean", j);
    v = j.get<bool>();
    return {};
  }
};

template <>
struct FieldCodec<int> {
  static constexpr const char* kind = "int";
  static Json write(int v) { return v; }
  static std::string read(const Json& j, int& v, LoadContext&);
};

template <>
struct FieldCodec<float> {
  static constexpr const char* kind = "float";
  static Json write(float v) { return v; }
  static std::string read(const Json& j, float& v, LoadContext&);
};

template <>
struct FieldCodec<std::string> {
  static constexpr const char* kind = "string";
  static Json write(const std::string& v) { return v; }
  static std::string read(const Json& j, std::string& v, LoadContext&) {
    if (!j.is_string()) return detail::typeError("a string", j);
    v = j.get<std::string>();
    return {};
  }
};

template <>
struct FieldCodec<Vec2> {
  static constexpr const char* kind = "vec2";
  static Json write(const Vec2& v) { return Json::array({v.x, v.y}); }
  static std::string read(const Json& j, Vec2& v, LoadContext&);
};

template <>
struct FieldCodec<Vec3> {
  static constexpr const char* kind = "vec3";
  static Json write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
  static std::string read(const Json& j, Vec3& v, LoadContext&);
};

// Colours are [r, g, b] or [r, g, b, a] with components in 0..1, or "#rrggbb[aa]".
template <>
struct FieldCodec<Color> {
  static constexpr const char* kind = "color";
  static Json write(const Color& c);
  static std::string read(const Json& j, Color& c, LoadContext&);
};

template <>
struct FieldCodec<Handle<SceneObject>> {
  static constexpr const char* kind = "object";
  static Json write(const Handle<SceneObject>& h) { return detail::objectRefJson(h.get()); }
  static std::string read(const Json& j, Handle<SceneObject>& h, LoadContext& ctx) {
    h.reset();
    if (j.is_null()) return {};
    std::string err;
    SceneObject* o = ctx.resolveObject(j, err);
    if (!o) return err;
    h = Handle<SceneObject>(o);
    return {};
  }
};

template <>
struct FieldCodec<TransformRef> {
  static constexpr const char* kind = "transform";
  static Json write(const TransformRef& r) { return detail::objectRefJson(r.object.get()); }
  static std::string read(const Json& j, TransformRef& r, LoadContext& ctx) {
    return FieldCodec<Handle<SceneObject>>::read(j, r.object, ctx);
  }
};

// A reference to a component: {"object": <object ref>, "component": "Type"},
// or an object reference alone for the first component of the field's type.
template <class T>
struct FieldCodec<Handle<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static constexpr const char* kind = "component";
  static Json write(const Handle<T>& h) {
    T* c = h.get();
    if (!c) return nullptr;
    Json j = detail::objectRefJson(&c->object());
    j["component"] = c->typeName();
    return j;
  }
  static std::string read(const Json& j, Handle<T>& h, LoadContext& ctx) {
    h.reset();
    if (j.is_null()) return {};
    std::string err;
    Component* c = ctx.resolveComponent(j, [](Component* c) { return dynamic_cast<T*>(c) != nullptr; }, err);
    if (!c) return err;
    h = Handle<T>(dynamic_cast<T*>(c));
    return {};
  }
};

template <>
struct FieldCodec<TemplateRef> {
  static constexpr const char* kind = "template";
  static Json write(const TemplateRef& r) { return r.data ? Json(r.name) : Json(nullptr); }
  static std::string read(const Json& j, TemplateRef& r, LoadContext& ctx) {
    r = {};
    if (j.is_null()) return {};
    if (!j.is_string()) return detail::typeError("a template name", j);
    std::string err;
    r.name = j.get<std::string>();
    r.data = ctx.resolveTemplate(r.name, err);
    return r.data ? std::string() : err;
  }
};

template <class T>
struct FieldCodec<AssetRef<T>> {
  static constexpr const char* kind = T::kAssetFolder;
  static Json write(const AssetRef<T>& r) { return r.asset ? Json(r.name) : Json(nullptr); }
  static std::string read(const Json& j, AssetRef<T>& r, LoadContext& ctx) {
    r = {};
    if (j.is_null()) return {};
    if (!j.is_string()) return detail::typeError("a name", j);
    std::string err;
    r.name = j.get<std::string>();
    r.asset = std::static_pointer_cast<const T>(ctx.resolveAsset(T::kAssetFolder, r.name, err));
    return r.asset ? std::string() : err;
  }
};

// Enumerations are stored as their number.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr const char* kind = "int";
  static Json write(E v) { return static_cast<int>(v); }
  static std::string read(const Json& j, E& v, LoadContext& ctx) {
    int n = 0;
    std::string err = FieldCodec<int>::read(j, n, ctx);
    if (err.empty()) v = static_cast<E>(n);
    return err;
  }
};

// Arrays and lists: a JSON array; an error names the element's index.
template <class T>
struct FieldCodec<std::vector<T>> {
  static constexpr const char* kind = "array";
  static Json write(const std::vector<T>& v) {
    Json j = Json::array();
    for (const auto& e : v) j.push_back(FieldCodec<T>::write(e));
    return j;
  }
  static std::string read(const Json& j, std::vector<T>& v, LoadContext& ctx) {
    if (!j.is_array()) return detail::typeError("an array", j);
    if (j.size() > kMaxListItems)
      return "a list of " + std::to_string(j.size()) + " values (at most " + std::to_string(kMaxListItems) + ")";
    std::vector<T> out(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      std::string err = FieldCodec<T>::read(j[i], out[i], ctx);
      if (!err.empty()) return "[" + std::to_string(i) + "]: " + err;
    }
    v = std::move(out);
    return {};
  }
};

// --- type descriptions --------------------------------------------------------

struct FieldInfo {
  std::string name;
  std::string kind;
  std::function<Json(const Component&)> write;
  // Null for values that are dumped but never read from scene data.
  std::function<std::string(Component&, const Json&, LoadContext&)> read;
  // The range every number of the value must be in, when the type gave one.
  bool ranged = false;
  double min = 0, max = 0;
};

struct OperationInfo {
  std::string name;
  bool takesInt = false;
  std::function<void(Component&, int)> call;
};

struct TypeInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> make;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  // Checks of loaded values; a non-empty result stops the load with that reason.
  std::vector<std::function<std::string(Component&)>> checks;

  const FieldInfo* field(std::string_view n) const;
  const OperationInfo* operation(std::string_view n) const;
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  // A field read from scene data and written to the dump.
  template <class M, class C>
  TypeBuilder& field(const char* name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    M T::*m = member;
    info_.fields.push_back(FieldInfo{
        name, FieldCodec<M>::kind,
        [m](const Component& c) { return FieldCodec<M>::write(static_cast<const T&>(c).*m); },
        [m](Component& c, const Json& j, LoadContext& ctx) {
          return FieldCodec<M>::read(j, static_cast<T&>(c).*m, ctx);
        }});
    return *this;
  }
  // Run-time state shown in the dump only.
  template <class M, class C>
  TypeBuilder& state(const char* name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    M T::*m = member;
    info_.fields.push_back(FieldInfo{
        name, FieldCodec<M>::kind,
        [m](const Component& c) { return FieldCodec<M>::write(static_cast<const T&>(c).*m); }, nullptr});
    return *this;
  }
  // A value behind a getter and a setter (the setter may be null: dump only).
  template <class V>
  TypeBuilder& property(const char* name, std::function<V(const T&)> get, std::function<void(T&, const V&)> set) {
    using M = std::decay_t<V>;
    FieldInfo f{name, FieldCodec<M>::kind,
                [get](const Component& c) { return FieldCodec<M>::write(get(static_cast<const T&>(c))); }, nullptr};
    if (set)
      f.read = [set](Component& c, const Json& j, LoadContext& ctx) {
        M v{};
        std::string err = FieldCodec<M>::read(j, v, ctx);
        if (err.empty()) set(static_cast<T&>(c), v);
        return err;
      };
    info_.fields.push_back(std::move(f));
    return *this;
  }
  template <class C>
  TypeBuilder& op(const char* name, void (C::*method)()) {
    static_assert(std::is_base_of_v<C, T>);
    info_.operations.push_back({name, false, [method](Component& c, int) { (static_cast<T&>(c).*method)(); }});
    return *this;
  }
  template <class C>
  TypeBuilder& op(const char* name, void (C::*method)(int)) {
    static_assert(std::is_base_of_v<C, T>);
    info_.operations.push_back({name, true, [method](Component& c, int a) { (static_cast<T&>(c).*method)(a); }});
    return *this;
  }
  // The field just described accepts only numbers in [lo, hi] (for a vector
  // each component, for a list each value): anything else stops the load
  // with the field's path. For every field that sets a count, a size or a
  // loop's bound, or is turned into an integer:
  //   t.field("maxParticles", &ParticleSystem::maxParticles).range(0, 10000);
  TypeBuilder& range(double lo, double hi) {
    if (info_.fields.empty() || !info_.fields.back().read || !(lo <= hi))
      throw std::logic_error(info_.name + ": range() follows a field read from scene data");
    FieldInfo& f = info_.fields.back();
    static const char* const numeric[] = {"int", "float", "vec2", "vec3", "array"};
    if (std::find(std::begin(numeric), std::end(numeric), f.kind) == std::end(numeric))
      throw std::logic_error(info_.name + "." + f.name + ": a " + f.kind + " field has no range");
    f.ranged = true;
    f.min = lo;
    f.max = hi;
    f.read = [read = std::move(f.read), lo, hi](Component& c, const Json& j, LoadContext& ctx) {
      if (std::string e = detail::checkRange(j, lo, hi); !e.empty()) return e;
      return read(c, j, ctx);
    };
    return *this;
  }
  TypeBuilder& check(std::function<std::string(T&)> fn) {
    info_.checks.push_back([fn](Component& c) { return fn(static_cast<T&>(c)); });
    return *this;
  }

 private:
  TypeInfo& info_;
};

// Every component type the loader and the dump know, by type name.
class TypeRegistry {
 public:
  static TypeRegistry& instance();

  // Registers T (once): T needs a default constructor, QUIVER_COMPONENT(T) and
  // static void describe(TypeBuilder<T>&).
  template <class T>
  void add() {
    if (find(T::kTypeName)) return;
    auto info = std::make_unique<TypeInfo>();
    info->name = T::kTypeName;
    info->make = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    TypeBuilder<T> builder(*info);
    T::describe(builder);
    types_.push_back(std::move(info));
  }
  const TypeInfo* find(std::string_view typeName) const;
  const TypeInfo* of(const Component& c) const { return find(c.typeName()); }
  const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

 private:
  std::vector<std::unique_ptr<TypeInfo>> types_;
};

// Registers every component type the engine itself provides (each module's own
// registerXxxTypes). The app and the tests call it once at start.
void registerEngineTypes();

}  // namespace engine
