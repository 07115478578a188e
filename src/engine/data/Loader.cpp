#include "engine/data/Loader.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unordered_map>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/JsonMessages.h"
#include "engine/data/TemplateCache.h"
#include "engine/store/FileAccess.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// --- messages -------------------------------------------------------------------

// A pointer to a value nested kMaxJsonDepth deep fits; one through long keys is cut.
constexpr size_t kMaxShownPointer = 1000;

// Pointers are for messages: a key shows with its control characters escaped
// and cut short, like any quoted text.
std::string join(const std::string& path, std::string_view key) { return path + "/" + printable(jsonPointerToken(key), 60); }
std::string join(const std::string& path, size_t index) { return path + "/" + std::to_string(index); }

std::string inQuotes(std::string_view s) { return quote(s); }

// "<file>: <pointer>: <reason>". Codecs report an element of a list as
// "[i]: reason"; that index moves into the pointer.
std::string at(const std::string& file, std::string path, std::string reason) {
  while (reason.size() > 4 && reason[0] == '[') {
    const size_t close = reason.find("]: ");
    if (close == std::string::npos || close < 2) break;
    const std::string index = reason.substr(1, close - 1);
    if (!std::all_of(index.begin(), index.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) break;
    path += "/" + index;
    reason = reason.substr(close + 3);
  }
  if (path.size() > kMaxShownPointer) path = path.substr(0, kMaxShownPointer) + "...";
  return file + ": " + (path.empty() ? "/" : path) + ": " + reason;
}

// --- files ------------------------------------------------------------------------

// Names come from scene data and the command line; they must never reach
// outside their folder.
std::string checkAssetName(const char* kind, const std::string& name) {
  if (name.empty()) return std::string("an empty ") + kind + " name";
  if (name.size() > 200) return std::string(kind) + " name " + inQuotes(name) + " is too long";
  if (name[0] == '.') return std::string(kind) + " name " + inQuotes(name) + " may not start with '.'";
  for (unsigned char ch : name)
    if (ch < 0x20 || ch == 0x7f || ch == '/' || ch == '\\' || ch == ':')
      return std::string(kind) + " name " + inQuotes(name) + " may not hold '/', '\\', ':' or control characters";
  return {};
}

fs::path assetsRoot() {
  fs::path root = fs::path(Assets::root()).lexically_normal();
  if (root.filename().empty()) root = root.parent_path();
  return root;
}

fs::path assetFile(const char* folder, const std::string& name) { return assetsRoot() / folder / (name + ".json"); }

// Messages show "assets/scenes/x.json" when the root is an "assets" folder.
std::string shownAssetFile(const char* folder, const std::string& name) {
  const fs::path root = assetsRoot();
  if (root.filename() == "assets") return std::string("assets/") + folder + "/" + name + ".json";
  return assetFile(folder, name).string();
}

// Malformed text is "<file>: malformed JSON: ..."; nesting too deep names the
// pointer of the first value past the limit.
std::string parseFileText(std::string_view text, const std::string& shown, Json& out) {
  std::string pointer;
  std::string why = parseJsonText(text, out, pointer);
  if (why.empty()) return {};
  return pointer.empty() ? shown + ": " + why : at(shown, pointer, why);
}

std::string readJsonFile(const fs::path& path, const std::string& shown, Json& out) {
  // Only a regular file is opened, and never so that a pipe could hold the start.
  std::string text;
  const ReadResult read = readRegularFile(path, Assets::kMaxFileBytes, text);
  if (read.status == ReadStatus::Missing) return shown + ": no such file";
  if (!read) return shown + ": " + read.error;
  return parseFileText(text, shown, out);
}

// Whether anything stands at the path (a folder or a pipe is then refused by
// readJsonFile() as what it is, not reported as missing).
bool standsThere(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) || ec;
}

// --- scene settings -----------------------------------------------------------------

std::map<std::string, SceneSetting>& sceneSettings() {
  static std::map<std::string, SceneSetting> settings;
  return settings;
}

// --- references within one file -------------------------------------------------------

// Where a value sits in its file: one step (a key or an index) below its
// parent's place. The JSON pointer is spelled out only when a message shows
// it; a build that succeeds never writes one.
struct Place {
  const Place* parent = nullptr;
  std::string_view key;  // an object's key, unless this is an array's element
  size_t index = 0;
  bool element = false;
};

// The pointer join() would have built step by step from the file's root.
std::string pointerOf(const Place* place) {
  std::vector<const Place*> steps;
  for (const Place* p = place; p; p = p->parent) steps.push_back(p);
  std::string out;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it)
    out = (*it)->element ? join(out, (*it)->index) : join(out, (*it)->key);
  return out;
}

// The objects one file (a scene, or one copy of a template) introduced: the
// targets its "#id" and path references may name.
struct FileScope {
  std::string file;
  // For a copy inside another file: that file's scope and where it was placed.
  const FileScope* placedIn = nullptr;
  const Place* placedAt = nullptr;
  // The template this scope is a copy of (null for a scene).
  const TemplateData* data = nullptr;
  std::vector<std::pair<std::string, SceneObject*>> tops;  // name as in the file
  std::map<std::string, SceneObject*, std::less<>> ids;

  std::string at(const std::string& path, const std::string& reason) const {
    std::string out = ::engine::at(file, path, reason);
    if (placedIn) out += " (in the copy placed at " + placedIn->file + ": " + pointerOf(placedAt) + ")";
    return out;
  }
  std::string at(const Place* place, const std::string& reason) const { return at(pointerOf(place), reason); }
  std::string at(const Place* place, std::string_view key, const std::string& reason) const {
    return at(join(pointerOf(place), key), reason);
  }
};

std::shared_ptr<const TemplateData> findTemplate(const std::string& name, std::string& error);

}  // namespace

struct TemplateData::ComponentPlans {
  // A component of the template's data, as it was built once without an
  // error: what the type registry and the type's field names said about it.
  struct Plan {
    const TypeInfo* type = nullptr;
    const Json* enabled = nullptr;
    std::vector<std::pair<const FieldInfo*, const Json*>> fields;  // in the type's order
  };
  std::unordered_map<const Json*, Plan> byValue;  // keyed by the component's value in root
};

namespace {

using ComponentPlan = TemplateData::ComponentPlans::Plan;

const ComponentPlan* planFor(const TemplateData* data, const Json& component) {
  if (!data || !data->plans) return nullptr;
  auto it = data->plans->byValue.find(&component);
  return it == data->plans->byValue.end() ? nullptr : &it->second;
}

class ScopeContext : public LoadContext {
 public:
  explicit ScopeContext(const FileScope& scope) : scope_(scope) {}

  SceneObject* resolveObject(const Json& ref, std::string& error) override {
    if (!ref.is_string()) {
      error = detail::typeError("an object reference (\"#id\" or a path)", ref);
      return nullptr;
    }
    const std::string& s = ref.get_ref<const std::string&>();
    if (s.empty()) {
      error = "an empty object reference (use null for none)";
      return nullptr;
    }
    if (s[0] == '#') {
      auto it = scope_.ids.find(std::string_view(s).substr(1));
      if (it != scope_.ids.end()) return it->second;
      error = "no object with id " + inQuotes(s.substr(1)) + " in " + scope_.file;
      return nullptr;
    }
    SceneObject* at = nullptr;
    size_t start = 0;
    while (true) {
      const size_t slash = s.find('/', start);
      const std::string part = s.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      SceneObject* next = nullptr;
      if (!at) {
        for (auto& [name, o] : scope_.tops)
          if (name == part) {
            next = o;
            break;
          }
      } else {
        next = at->findChild(part);
      }
      if (!next) {
        error = "no object at path " + inQuotes(s) + " in " + scope_.file;
        return nullptr;
      }
      at = next;
      if (slash == std::string::npos) return at;
      start = slash + 1;
    }
  }

  Component* resolveComponent(const Json& ref, const std::function<bool(Component*)>& matches,
                              std::string& error) override {
    const Json* objectRef = &ref;
    std::string type;
    if (ref.is_object()) {
      for (auto& [k, v] : ref.items())
        if (k != "object" && k != "component") {
          error = "unknown key " + inQuotes(k) + " in a component reference (it has \"object\" and \"component\")";
          return nullptr;
        }
      auto o = ref.find("object");
      if (o == ref.end()) {
        error = "a component reference needs \"object\"";
        return nullptr;
      }
      objectRef = &*o;
      if (auto c = ref.find("component"); c != ref.end()) {
        if (!c->is_string()) {
          error = detail::typeError("a component type name in \"component\"", *c);
          return nullptr;
        }
        type = c->get<std::string>();
      }
    }
    SceneObject* o = resolveObject(*objectRef, error);
    if (!o) return nullptr;
    for (Component* c : o->components()) {
      if (!type.empty() && type != c->typeName()) continue;
      if (matches(c)) return c;
      if (!type.empty()) {
        error = "the " + type + " of " + inQuotes(o->path()) + " is not of the kind this field holds";
        return nullptr;
      }
    }
    error = inQuotes(o->path()) + (type.empty() ? " has no component of the kind this field holds" : " has no " + printable(type, 60));
    return nullptr;
  }

  std::shared_ptr<const TemplateData> resolveTemplate(const std::string& name, std::string& error) override {
    return findTemplate(name, error);
  }

  std::shared_ptr<const void> resolveAsset(const char* folder, const std::string& name, std::string& error) override {
    if (std::string why = checkAssetName(folder, name); !why.empty()) {
      error = why;
      return nullptr;
    }
    return Assets::find(folder, name, error);
  }

 private:
  const FileScope& scope_;
};

// --- building ---------------------------------------------------------------------------

const std::set<std::string, std::less<>> kObjectKeys = {"name",  "id",    "tag",        "active",  "keep",
                                                         "position", "euler", "scale", "components", "children"};
const std::set<std::string, std::less<>> kInstanceKeys = {"template", "name",  "id",    "tag",      "active",
                                                           "keep",     "position", "euler", "scale", "overrides"};

std::string keyList(const std::set<std::string, std::less<>>& keys) {
  std::string out;
  for (auto& k : keys) out += (out.empty() ? "" : ", ") + k;
  return out;
}

// The keys of one object or template copy, found in one pass over it.
struct ObjectKeys {
  const Json* name = nullptr;
  const Json* id = nullptr;
  const Json* tag = nullptr;
  const Json* active = nullptr;
  const Json* keep = nullptr;
  const Json* position = nullptr;
  const Json* euler = nullptr;
  const Json* scale = nullptr;
  const Json* components = nullptr;
  const Json* children = nullptr;
  const Json* templ = nullptr;
  const Json* overrides = nullptr;
  // The first key an object may not have, and the first a copy may not.
  const std::string* notObject = nullptr;
  const std::string* notInstance = nullptr;

  explicit ObjectKeys(const Json& j) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const std::string_view k = key;
      const Json* v = &*it;
      bool object = true, instance = true;
      switch (k.size()) {
        case 2:
          if (k == "id") id = v; else object = instance = false;
          break;
        case 3:
          if (k == "tag") tag = v; else object = instance = false;
          break;
        case 4:
          if (k == "name") name = v; else if (k == "keep") keep = v; else object = instance = false;
          break;
        case 5:
          if (k == "euler") euler = v; else if (k == "scale") scale = v; else object = instance = false;
          break;
        case 6:
          if (k == "active") active = v; else object = instance = false;
          break;
        case 8:
          if (k == "position") position = v;
          else if (k == "children") children = v, instance = false;
          else if (k == "template") templ = v, object = false;
          else object = instance = false;
          break;
        case 9:
          if (k == "overrides") overrides = v, object = false; else object = instance = false;
          break;
        case 10:
          if (k == "components") components = v, instance = false; else object = instance = false;
          break;
        default:
          object = instance = false;
      }
      if (!object && !notObject) notObject = &key;
      if (!instance && !notInstance) notInstance = &key;
    }
  }
};

// Builds objects from scene data in three passes: objects and components (with
// copies of templates placed in the file), then every field value (references
// may point anywhere in their file), then each type's checks.
class Builder {
 public:
  explicit Builder(Engine& engine) : engine_(engine) {}

  FileScope& newScope(std::string file, const TemplateData* data, const FileScope* placedIn = nullptr,
                      const Place* placedAt = nullptr) {
    scopes_.push_back(std::make_unique<FileScope>());
    FileScope& s = *scopes_.back();
    s.file = std::move(file);
    s.data = data;
    s.placedIn = placedIn;
    s.placedAt = placedAt;
    return s;
  }
  void hold(std::shared_ptr<const TemplateData> t) { held_.push_back(std::move(t)); }

  // Places live as long as the build: field values and checks name theirs
  // when they fail in finish().
  const Place* place(const Place* parent, std::string_view key) {
    places_.push_back(Place{parent, key, 0, false});
    return &places_.back();
  }
  const Place* place(const Place* parent, size_t index) {
    places_.push_back(Place{parent, {}, index, true});
    return &places_.back();
  }

  // Templates whose copies are being built, outermost first: a template that
  // would contain a copy of itself is refused.
  std::vector<std::string> copying;

  std::string object(const Json& j, SceneObject* parent, FileScope& scope, const Place* path, bool top,
                     SceneObject** out) {
    if (!j.is_object()) return scope.at(path, detail::typeError("an object", j));
    // A hostile file must not exhaust the stack.
    if (depth_ >= kMaxDepth) return scope.at(path, "objects nested more than " + std::to_string(kMaxDepth) + " deep");
    struct Deeper {
      int& d;
      explicit Deeper(int& depth) : d(++depth) {}
      ~Deeper() { --d; }
    } deeper(depth_);
    const ObjectKeys keys(j);
    if (keys.templ) return instance(keys, parent, scope, path, top, out);
    if (keys.notObject)
      return scope.at(path, *keys.notObject,
                      "unknown key " + inQuotes(*keys.notObject) + " (an object has " + keyList(kObjectKeys) + ")");
    if (!keys.name) return scope.at(path, "missing \"name\"");
    if (!keys.name->is_string()) return scope.at(path, "name", detail::typeError("a string", *keys.name));

    SceneObject* o = engine_.createObject(keys.name->get<std::string>(), parent);
    created_.push_back(o);
    if (top) scope.tops.emplace_back(o->name(), o);
    if (std::string e = common(keys, *o, scope, path, top); !e.empty()) return e;

    if (const Json* cs = keys.components) {
      if (!cs->is_array()) return scope.at(path, "components", detail::typeError("an array of components", *cs));
      const Place* cpath = place(path, "components");
      for (size_t i = 0; i < cs->size(); ++i)
        if (std::string e = component((*cs)[i], *o, scope, place(cpath, i)); !e.empty()) return e;
    }
    if (const Json* ks = keys.children) {
      if (!ks->is_array()) return scope.at(path, "children", detail::typeError("an array of objects", *ks));
      const Place* kpath = place(path, "children");
      for (size_t i = 0; i < ks->size(); ++i) {
        SceneObject* child = nullptr;
        if (std::string e = object((*ks)[i], o, scope, place(kpath, i), false, &child); !e.empty()) return e;
      }
    }
    *out = o;
    return {};
  }

  // Field values and checks, once every object of the build exists.
  std::string finish() {
    for (auto& job : jobs_) {
      ScopeContext ctx(*job.scope);
      std::string reason = job.field->read(*job.component, *job.value, ctx);
      if (!reason.empty()) return job.scope->at(job.path, job.field->name, reason);
    }
    for (auto& check : checks_)
      for (auto& fn : check.type->checks) {
        std::string reason = fn(*check.component);
        if (!reason.empty()) return check.scope->at(check.path, reason);
      }
    return {};
  }

  // Takes back what a failed build made; nothing of it ever had a creation call.
  void rollback() {
    for (SceneObject* o : created_) engine_.destroy(o);
    created_.clear();
  }

 private:
  struct FieldJob {
    Component* component;
    const FieldInfo* field;
    const Json* value;
    const FileScope* scope;
    const Place* path;  // of the component's values: the field's name follows
  };
  struct Check {
    Component* component;
    const TypeInfo* type;
    const FileScope* scope;
    const Place* path;
  };

  // The keys objects and template copies share: id, tag, active, keep, pose.
  std::string common(const ObjectKeys& keys, SceneObject& o, FileScope& scope, const Place* path, bool top) {
    ScopeContext ctx(scope);
    if (const Json* it = keys.id) {
      if (!it->is_string() || it->get_ref<const std::string&>().empty())
        return scope.at(path, "id", detail::typeError("a non-empty string", *it));
      const std::string& id = it->get_ref<const std::string&>();
      if (!scope.ids.emplace(id, &o).second)
        return scope.at(path, "id", "the id " + inQuotes(id) + " is used twice in this file");
    }
    if (const Json* it = keys.tag) {
      if (!it->is_string()) return scope.at(path, "tag", detail::typeError("a string", *it));
      o.setTag(it->get<std::string>());
    }
    if (const Json* it = keys.keep) {
      if (!it->is_boolean()) return scope.at(path, "keep", detail::typeError("a boolean", *it));
      if (!top && it->get<bool>())
        return scope.at(path, "keep", "only a top-level object can be kept across scene loads");
      o.setKeepAcrossLoads(it->get<bool>());
    }
    Vec3 v{};
    if (const Json* it = keys.position) {
      std::string e = detail::checkRange(*it, -kMaxPose, kMaxPose);
      if (e.empty()) e = FieldCodec<Vec3>::read(*it, v, ctx);
      if (!e.empty()) return scope.at(path, "position", e);
      o.transform().setLocalPosition(v);
    }
    if (const Json* it = keys.euler) {
      if (it->is_number()) {  // a turn in the screen's plane
        float z = 0;
        if (std::string e = FieldCodec<float>::read(*it, z, ctx); !e.empty()) return scope.at(path, "euler", e);
        v = Vec3(0, 0, z);
      } else if (std::string e = FieldCodec<Vec3>::read(*it, v, ctx); !e.empty())
        return scope.at(path, "euler", e);
      o.transform().setLocalEulerAngles(v);
    }
    if (const Json* it = keys.scale) {
      std::string e = detail::checkRange(*it, -kMaxPose, kMaxPose);
      if (e.empty()) e = FieldCodec<Vec3>::read(*it, v, ctx);
      if (!e.empty()) return scope.at(path, "scale", e);
      if (it->size() == 2) v.z = 1;  // a 2D scale leaves depth alone
      o.transform().setLocalScale(v);
    }
    if (const Json* it = keys.active) {
      if (!it->is_boolean()) return scope.at(path, "active", detail::typeError("a boolean", *it));
      o.setActive(it->get<bool>());
    }
    return {};
  }

  // Field names are checked here; values are read in finish(), in the order the
  // type registered its fields (a slider's range before its value).
  std::string fields(const Json& j, const TypeInfo& type, Component& c, const FileScope& scope, const Place* path,
                     bool typeKey, const Json** enabledOut = nullptr) {
    const Json* enabled = nullptr;
    const size_t first = jobs_.size();
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      if (typeKey && std::string_view(k) == "type") continue;
      if (std::string_view(k) == "enabled") {
        enabled = &*it;
        continue;
      }
      const FieldInfo* f = type.field(k);
      if (!f) return scope.at(path, k, type.name + " has no field " + inQuotes(k));
      if (!f->read) return scope.at(path, k, inQuotes(k) + " of " + type.name + " is run-time state, not scene data");
      jobs_.push_back({&c, f, &*it, &scope, path});
    }
    if (enabled) {
      if (!enabled->is_boolean()) return scope.at(path, "enabled", detail::typeError("a boolean", *enabled));
      c.setEnabled(enabled->get<bool>());
    }
    // The type's fields sit in one vector, in the order it registered them.
    std::sort(jobs_.begin() + static_cast<std::ptrdiff_t>(first), jobs_.end(),
              [](const FieldJob& a, const FieldJob& b) { return a.field < b.field; });
    if (enabledOut) *enabledOut = enabled;
    return {};
  }

  std::string component(const Json& j, SceneObject& o, FileScope& scope, const Place* path) {
    if (const ComponentPlan* plan = planFor(scope.data, j)) return planned(*plan, o, scope, path);
    if (!j.is_object()) return scope.at(path, detail::typeError("a component {\"type\": ...}", j));
    auto t = j.find("type");
    if (t == j.end()) return scope.at(path, "missing \"type\"");
    if (!t->is_string()) return scope.at(path, "type", detail::typeError("a component type name", *t));
    const std::string& typeName = t->get_ref<const std::string&>();
    const TypeInfo* type = TypeRegistry::instance().find(typeName);
    if (!type) return scope.at(path, "type", "unknown component type " + inQuotes(typeName));
    std::unique_ptr<Component> made = type->make();
    if (!made) return scope.at(path, type->name + " cannot be created");
    Component* c = o.addComponent(std::move(made));
    checks_.push_back({c, type, &scope, path});
    const size_t first = jobs_.size();
    const Json* enabled = nullptr;
    if (std::string e = fields(j, *type, *c, scope, path, true, &enabled); !e.empty()) return e;
    if (scope.data) {
      if (!scope.data->plans) scope.data->plans = std::make_shared<TemplateData::ComponentPlans>();
      ComponentPlan& plan = scope.data->plans->byValue[&j];
      plan.type = type;
      plan.enabled = enabled;
      for (size_t i = first; i < jobs_.size(); ++i) plan.fields.emplace_back(jobs_[i].field, jobs_[i].value);
    }
    return {};
  }

  // A component of a template built again as an earlier copy built it.
  std::string planned(const ComponentPlan& plan, SceneObject& o, FileScope& scope, const Place* path) {
    std::unique_ptr<Component> made = plan.type->make();
    if (!made) return scope.at(path, plan.type->name + " cannot be created");
    Component* c = o.addComponent(std::move(made));
    checks_.push_back({c, plan.type, &scope, path});
    if (plan.enabled) c->setEnabled(plan.enabled->get<bool>());
    for (auto& [field, value] : plan.fields) jobs_.push_back({c, field, value, &scope, path});
    return {};
  }

  std::string instance(const ObjectKeys& keys, SceneObject* parent, FileScope& scope, const Place* path, bool top,
                       SceneObject** out) {
    if (keys.notInstance)
      return scope.at(path, *keys.notInstance,
                      "unknown key " + inQuotes(*keys.notInstance) + " (a template copy has " +
                          keyList(kInstanceKeys) + ")");
    const Json& tj = *keys.templ;
    if (!tj.is_string()) return scope.at(path, "template", detail::typeError("a template name", tj));
    const std::string& name = tj.get_ref<const std::string&>();
    if (std::find(copying.begin(), copying.end(), name) != copying.end()) {
      std::string chain;
      for (auto& n : copying) chain += n + " > ";
      return scope.at(path, "template",
                      "template " + inQuotes(name) + " would contain a copy of itself (" + chain + name + ")");
    }
    std::string err;
    auto data = findTemplate(name, err);
    if (!data) return scope.at(path, "template", err);
    hold(data);

    FileScope& inner = newScope(data->file, data.get(), &scope, path);
    copying.push_back(name);
    SceneObject* root = nullptr;
    std::string e = object(data->root, parent, inner, nullptr, true, &root);
    copying.pop_back();
    if (!e.empty()) return e;

    if (const Json* it = keys.name) {
      if (!it->is_string()) return scope.at(path, "name", detail::typeError("a string", *it));
      root->setName(it->get<std::string>());
    }
    if (top) scope.tops.emplace_back(root->name(), root);
    if (e = common(keys, *root, scope, path, top); !e.empty()) return e;

    if (const Json* it = keys.overrides) {
      if (!it->is_object()) return scope.at(path, "overrides", detail::typeError("an object of component type -> fields", *it));
      const Place* opath = place(path, "overrides");
      for (auto ot = it->begin(); ot != it->end(); ++ot) {
        const std::string& typeName = ot.key();
        const Json& values = *ot;
        const Place* cpath = place(opath, typeName);
        if (!values.is_object()) return scope.at(cpath, detail::typeError("an object of field -> value", values));
        Component* c = root->getComponent(typeName);
        const TypeInfo* type = TypeRegistry::instance().find(typeName);
        if (!c || !type) return scope.at(cpath, "the root of template " + inQuotes(name) + " has no " + printable(typeName, 60));
        if (e = fields(values, *type, *c, scope, cpath, false); !e.empty()) return e;
      }
    }
    *out = root;
    return {};
  }

  static constexpr int kMaxDepth = 200;
  // Positions and scales of objects, in world units, each component.
  static constexpr double kMaxPose = 1e6;
  Engine& engine_;
  int depth_ = 0;
  std::vector<std::unique_ptr<FileScope>> scopes_;
  std::vector<std::shared_ptr<const TemplateData>> held_;
  std::deque<Place> places_;
  std::vector<SceneObject*> created_;
  std::vector<FieldJob> jobs_;
  std::vector<Check> checks_;
};

// --- templates ---------------------------------------------------------------------------

// One copy of a template, built whole (objects, fields, checks) inside the
// engine's open build; the pose, when given, is set before field values.
std::string buildCopy(Engine& engine, const std::shared_ptr<const TemplateData>& data, SceneObject* parent,
                      const Vec3* position, const Quat* rotation, SceneObject** out) {
  Builder builder(engine);
  builder.hold(data);
  FileScope& scope = builder.newScope(data->file, data.get());
  builder.copying.push_back(data->name);
  SceneObject* root = nullptr;
  std::string err;
  try {
    err = builder.object(data->root, parent, scope, nullptr, true, &root);
    if (err.empty() && position) {
      root->transform().setPosition(*position);
      root->transform().setRotation(*rotation);
    }
    if (err.empty()) err = builder.finish();
  } catch (const std::exception& e) {
    err = data->file + ": " + printable(e.what(), 200);
  }
  if (!err.empty()) builder.rollback();
  *out = err.empty() ? root : nullptr;
  return err;
}

// Builds one copy in an engine of its own, then throws it away: every error
// of the template file shows when the template is first named, not when a
// copy is wanted in the middle of play.
std::string trialBuild(const std::shared_ptr<const TemplateData>& data) {
  Engine scratch;
  scratch.beginBuild();
  SceneObject* root = nullptr;
  // The scratch engine goes without ending the build: no creation calls.
  return buildCopy(scratch, data, nullptr, nullptr, nullptr, &root);
}

// Checks a template read from `file`: its root is one object, and a trial
// build succeeds. Null with `error` set otherwise.
std::shared_ptr<const TemplateData> checkTemplate(std::shared_ptr<TemplateData> data, std::string& error) {
  if (!data->root.is_object()) {
    error = data->file + ": /: " + detail::typeError("one object (the template's root)", data->root);
    return nullptr;
  }
  const std::string name = data->name;
  TemplateCache::instance().beginCheck(name, data);
  std::string err = trialBuild(data);
  TemplateCache::instance().endCheck(name);
  if (!err.empty()) {
    error = err;
    return nullptr;
  }
  return data;
}

std::shared_ptr<const TemplateData> findTemplate(const std::string& name, std::string& error) {
  if (auto known = TemplateCache::instance().find(name)) return known;
  if (std::string why = checkAssetName("template", name); !why.empty()) {
    error = why;
    return nullptr;
  }
  const std::string shown = shownAssetFile("templates", name);
  if (!standsThere(assetFile("templates", name))) {
    error = "no template named " + inQuotes(name) + " (" + shown + " does not exist)";
    return nullptr;
  }
  auto data = std::make_shared<TemplateData>();
  data->name = name;
  data->file = shown;
  if (std::string e = readJsonFile(assetFile("templates", name), shown, data->root); !e.empty()) {
    error = e;
    return nullptr;
  }
  auto checked = checkTemplate(std::move(data), error);
  if (checked) TemplateCache::instance().add(name, checked);
  return checked;
}

// --- scenes ----------------------------------------------------------------------------------

std::string loadSceneValue(Engine& engine, const Json& scene, const std::string& file) {
  if (!scene.is_object()) return at(file, "", detail::typeError("a scene {\"objects\": [...]}", scene));
  FileScope none;
  none.file = file;
  ScopeContext ctx(none);
  for (auto& [key, value] : scene.items()) {
    if (key == "objects") continue;
    if (key == "gravity") {
      Vec2 g{};
      if (std::string e = FieldCodec<Vec2>::read(value, g, ctx); !e.empty()) return at(file, join("", key), e);
    }
    auto it = sceneSettings().find(key);
    if (it == sceneSettings().end()) {
      if (key == "gravity") continue;
      std::string known = "objects, gravity";
      for (auto& [k, _] : sceneSettings())
        if (k != "gravity") known += ", " + k;
      return at(file, join("", key), "unknown scene key " + inQuotes(key) + " (a scene has " + known + ")");
    }
    if (std::string e = it->second(engine, value); !e.empty()) return at(file, join("", key), e);
  }

  const Json empty = Json::array();
  const Json* objects = &empty;
  if (auto it = scene.find("objects"); it != scene.end()) {
    if (!it->is_array()) return at(file, "/objects", detail::typeError("an array of objects", *it));
    objects = &*it;
  }

  engine.beginBuild();
  Builder builder(engine);
  FileScope& scope = builder.newScope(file, nullptr);
  const Place* objectsAt = builder.place(nullptr, "objects");
  std::string err;
  try {
    for (size_t i = 0; i < objects->size() && err.empty(); ++i) {
      SceneObject* o = nullptr;
      err = builder.object((*objects)[i], nullptr, scope, builder.place(objectsAt, i), true, &o);
    }
    if (err.empty()) err = builder.finish();
  } catch (const std::exception& e) {
    err = file + ": " + printable(e.what(), 200);
  }
  if (!err.empty()) builder.rollback();
  engine.endBuild();
  return err;
}

SceneObject* copyTemplate(const TemplateRef& templ, SceneObject* parent, const Vec3* position, const Quat* rotation) {
  if (!templ.data) {
    Log::error("cannot copy template " + inQuotes(templ.name) + ": it is not loaded");
    return nullptr;
  }
  if (!parent && !Engine::exists()) {
    Log::error("cannot copy template " + inQuotes(templ.name) + ": there is no engine");
    return nullptr;
  }
  Engine& engine = parent ? parent->engine() : Engine::current();
  engine.beginBuild();
  SceneObject* root = nullptr;
  if (std::string err = buildCopy(engine, templ.data, parent, position, rotation, &root); !err.empty())
    Log::error("cannot copy template " + inQuotes(templ.name) + ": " + err);
  engine.endBuild();
  return root;
}

}  // namespace

// --- public calls --------------------------------------------------------------------------

std::string loadSceneJson(Engine& engine, const std::string& text, const std::string& file) {
  Json scene;
  if (std::string e = parseFileText(text, file, scene); !e.empty()) return e;
  return loadSceneValue(engine, scene, file);
}

std::string loadSceneFile(Engine& engine, const std::string& path) {
  Json scene;
  if (std::string e = readJsonFile(path, path, scene); !e.empty()) return e;
  return loadSceneValue(engine, scene, path);
}

std::string loadSceneByName(Engine& engine, const std::string& name) {
  if (std::string why = checkAssetName("scene", name); !why.empty()) return why;
  const std::string shown = shownAssetFile("scenes", name);
  if (!standsThere(assetFile("scenes", name)))
    return "no scene named " + inQuotes(name) + " (" + shown + " does not exist)";
  Json scene;
  if (std::string e = readJsonFile(assetFile("scenes", name), shown, scene); !e.empty()) return e;
  return loadSceneValue(engine, scene, shown);
}

void installSceneLoader(Engine& engine) { engine.setSceneLoader(&loadSceneByName); }

std::shared_ptr<const TemplateData> loadTemplate(const std::string& name, std::string& error) {
  try {
    return findTemplate(name, error);
  } catch (const std::exception& e) {
    error = "template " + inQuotes(name) + ": " + printable(e.what(), 200);
    return nullptr;
  }
}

std::string checkTemplateJson(const std::string& text, const std::string& name, const std::string& file) {
  auto data = std::make_shared<TemplateData>();
  data->name = name;
  data->file = file;
  std::string error;
  try {
    if (std::string e = parseFileText(text, file, data->root); !e.empty()) return e;
    checkTemplate(std::move(data), error);
  } catch (const std::exception& e) {
    error = file + ": " + printable(e.what(), 200);
  }
  return error;
}

TemplateRef templateNamed(const std::string& name) {
  TemplateRef ref;
  ref.name = name;
  std::string err;
  ref.data = loadTemplate(name, err);
  if (!ref.data) Log::error(err);
  return ref;
}

SceneObject* instantiate(const TemplateRef& templ, SceneObject* parent) {
  return copyTemplate(templ, parent, nullptr, nullptr);
}

SceneObject* instantiate(const TemplateRef& templ, Vec3 position, Quat rotation, SceneObject* parent) {
  return copyTemplate(templ, parent, &position, &rotation);
}

void registerSceneSetting(const std::string& key, SceneSetting handler) {
  if (key == "objects") {
    Log::error("\"objects\" cannot be a scene setting");
    return;
  }
  sceneSettings()[key] = std::move(handler);
}

}  // namespace engine
