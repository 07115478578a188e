/*
 * Builds sprites from JSON or from ready meshes. fromJson checks the top-level keys, then
 * readShape turns each shape into an outline of points, and fillMesh and strokeMesh turn that into
 * triangles. ShapeReader reads the keys and shares one error string with readShape: the first
 * failure is kept, and later reads return fallbacks, so a shape can be read straight through and
 * checked once at the end. The pivot is subtracted after all shapes are read, and the bounds are
 * computed last from the shifted points.
 */
#include "engine/render/Sprite.h"

#include <cmath>
#include <set>

namespace engine {

namespace {

// Colours use the scene data's own codec, which needs no references resolved.
class NoReferences : public LoadContext {
 public:
  // Each lookup fails with the same message, so a value that tries to refer to something else is
  // reported as an error.
  SceneObject* resolveObject(const Json&, std::string& e) override { return fail(e); }
  Component* resolveComponent(const Json&, const std::function<bool(Component*)>&, std::string& e) override {
    return fail(e);
  }
  std::shared_ptr<const TemplateData> resolveTemplate(const std::string&, std::string& e) override {
    fail(e);
    return nullptr;
  }
  std::shared_ptr<const void> resolveAsset(const char*, const std::string&, std::string& e) override {
    fail(e);
    return nullptr;
  }

 private:
  static std::nullptr_t fail(std::string& e) {
    e = "no references in a sprite";
    return nullptr;
  }
};

// One point every 7.5 degrees, whatever the circle's size.
constexpr int kCircleSegments = 48;
// Steps per quarter circle; both ends are included, so a rounded corner has 9 points.
constexpr int kCornerSegments = 8;

// Reads one shape's keys, each once, with errors naming the key.
class ShapeReader {
 public:
  // Both arguments are held by reference and must outlive the reader. The error has to start
  // empty, since ok() means just that.
  ShapeReader(const Json& j, std::string& error) : j_(j), error_(error) {}

  bool has(const char* key) const { return j_.contains(key); }
  bool ok() const { return error_.empty(); }

  Color color(const char* key, Color fallback = {}) {
    use(key);
    if (!ok() || !has(key)) return fallback;
    Color c;
    NoReferences ctx;
    std::string err = FieldCodec<Color>::read(j_[key], c, ctx);
    if (!err.empty()) fail(key, err);
    return c;
  }
  float number(const char* key, float fallback, bool positive) {
    use(key);
    if (!ok() || !has(key)) return fallback;
    const Json& v = j_[key];
    // The finite check is made on the float, as a number such as 1e40 is valid JSON but too large
    // for one.
    if (!v.is_number() || !std::isfinite(v.get<float>())) return fail(key, "must be a number"), fallback;
    const float f = v.get<float>();
    if (positive && f <= 0) return fail(key, "must be greater than 0"), fallback;
    // Zero passes only when positive is false, as for a rect's corner radius; a negative number is
    // refused either way.
    if (!positive && f < 0) return fail(key, "must not be negative"), fallback;
    return f;
  }
  float angle(const char* key) {
    use(key);
    if (!ok() || !has(key)) return 0;
    if (!j_[key].is_number()) return fail(key, "must be a number of degrees"), 0.f;
    return j_[key].get<float>();
  }
  Vec2 vec2(const char* key, Vec2 fallback, bool positive = false) {
    use(key);
    if (!ok() || !has(key)) return fallback;
    Vec2 v;
    if (!readVec2(j_[key], v)) return fail(key, "must be [x, y]"), fallback;
    if (positive && (v.x <= 0 || v.y <= 0)) return fail(key, "must be greater than 0 in both x and y"), fallback;
    return v;
  }
  std::vector<Vec2> points(const char* key, size_t minimum) {
    use(key);
    std::vector<Vec2> out;
    if (!ok()) return out;
    if (!has(key)) return fail(key, "is missing"), out;
    const Json& a = j_[key];
    if (!a.is_array()) return fail(key, "must be an array of [x, y] points"), out;
    for (size_t i = 0; i < a.size(); ++i) {
      Vec2 v;
      if (!readVec2(a[i], v)) {
        // The index goes into the key, so a bad fourth point is reported as "points/3: must be [x,
        // y]".
        fail((std::string(key) + "/" + std::to_string(i)).c_str(), "must be [x, y]");
        return {};
      }
      out.push_back(v);
    }
    // The short list is still returned; the caller has to check ok() before using it.
    if (out.size() < minimum) fail(key, "needs at least " + std::to_string(minimum) + " points");
    return out;
  }
  bool boolean(const char* key) {
    use(key);
    if (!ok() || !has(key)) return false;
    if (!j_[key].is_boolean()) return fail(key, "must be true or false"), false;
    return j_[key].get<bool>();
  }
  void require(const char* key) {
    if (ok() && !has(key)) fail(key, "is missing");
  }
  // Any key no reader asked for is a typo worth reporting.
  void finish() {
    // After an earlier error the remaining keys may not have been asked for, so checking them
    // would prove nothing.
    if (!ok()) return;
    for (auto& [k, _] : j_.items())
      if (!used_.count(k)) return fail(k.c_str(), "is not a key of this shape");
  }
  // Marks a key as known whether or not it is present; each reader calls it before looking the key
  // up.
  void use(const char* key) { used_.insert(key); }

 private:
  static bool readVec2(const Json& v, Vec2& out) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
    out = Vec2(v[0].get<float>(), v[1].get<float>());
    return std::isfinite(out.x) && std::isfinite(out.y);
  }
  void fail(const char* key, const std::string& what) {
    // Keeps the first error, so a later failure cannot hide the cause.
    if (error_.empty()) error_ = std::string(key) + ": " + what;
  }
  const Json& j_;
  std::string& error_;
  std::set<std::string> used_;
};

ShapeMesh fillMesh(std::vector<Vec2> points, const Color& color) {
  ShapeMesh m;
  // Must run before the points are moved into the mesh on the next line.
  m.triangles = triangulate(points);
  m.points = std::move(points);
  m.color = color;
  MeshRing ring;
  // The ring visits the points in outline order, so the whole edge is softened.
  for (size_t i = 0; i < m.points.size(); ++i) ring.indices.push_back(static_cast<int>(i));
  m.rings.push_back(std::move(ring));
  return m;
}

std::vector<Vec2> ellipsePoints(Vec2 center, Vec2 radii, float rotationDeg) {
  std::vector<Vec2> p;
  const float c = std::cos(rotationDeg * kDeg2Rad), s = std::sin(rotationDeg * kDeg2Rad);
  for (int i = 0; i < kCircleSegments; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / kCircleSegments;
    const Vec2 q(std::cos(a) * radii.x, std::sin(a) * radii.y);
    // Turned about the ellipse's own centre first, then moved into place.
    p.push_back(center + Vec2(c * q.x - s * q.y, s * q.x + c * q.y));
  }
  return p;
}

std::vector<Vec2> rectPoints(Vec2 center, Vec2 size, float radius, float rotationDeg) {
  const Vec2 h = size * 0.5f;
  // A corner cannot exceed half the shorter side: a 4 by 2 rect with radius 5 gets radius 1.
  radius = std::min(radius, std::min(h.x, h.y));
  std::vector<Vec2> p;
  if (radius <= 0) {
    p = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
  } else {
    // Corners counter-clockwise from the bottom right, each a quarter circle.
    const Vec2 corners[4] = {{h.x - radius, -h.y + radius},
                             {h.x - radius, h.y - radius},
                             {-h.x + radius, h.y - radius},
                             {-h.x + radius, -h.y + radius}};
    for (int k = 0; k < 4; ++k) {
      // Corner 0 sweeps from -90 to 0 degrees and each next one starts 90 further on. The straight
      // sides come from joining one arc's end to the next arc's start.
      const float start = -kPi / 2 + static_cast<float>(k) * kPi / 2;
      for (int i = 0; i <= kCornerSegments; ++i) {
        const float a = start + (kPi / 2) * static_cast<float>(i) / kCornerSegments;
        p.push_back(corners[k] + radius * Vec2(std::cos(a), std::sin(a)));
      }
    }
  }
  const float c = std::cos(rotationDeg * kDeg2Rad), s = std::sin(rotationDeg * kDeg2Rad);
  for (Vec2& q : p) q = center + Vec2(c * q.x - s * q.y, s * q.x + c * q.y);
  return p;
}

// One shape into its meshes (fill, then outline); "" or the reason it is wrong.
std::string readShape(const Json& j, std::vector<ShapeMesh>& out) {
  if (!j.is_object()) return "must be an object with a \"type\"";
  if (!j.contains("type") || !j["type"].is_string()) return "type: is missing (polygon, circle, ellipse, rect or line)";
  const std::string type = j["type"].get<std::string>();
  std::string error;
  ShapeReader r(j, error);
  // Read directly above, so it has to be marked here or finish() would report it as unknown.
  r.use("type");

  if (type == "line") {
    const std::vector<Vec2> pts = r.points("points", 2);
    const float width = r.number("width", 0.05f, true);
    const Color color = r.color("color");
    const bool closed = r.boolean("closed");
    r.finish();
    // Checked before anything is appended, so a wrong shape adds no mesh to out.
    if (!r.ok()) return error;
    out.push_back(strokeMesh(pts, width, color, closed));
    return {};
  }

  std::vector<Vec2> outline;
  if (type == "polygon") {
    outline = r.points("points", 3);
  } else if (type == "circle") {
    // With a missing radius reported here, the 0.5 fallback below never reaches a finished sprite.
    r.require("radius");
    const Vec2 center = r.vec2("center", Vec2(0));
    const float radius = r.number("radius", 0.5f, true);
    outline = ellipsePoints(center, Vec2(radius), 0);
  } else if (type == "ellipse") {
    r.require("radii");
    const Vec2 center = r.vec2("center", Vec2(0));
    const Vec2 radii = r.vec2("radii", Vec2(0.5f), true);
    // Rotation is read only for ellipses and rects; on a circle or polygon finish() reports it as
    // an unknown key.
    outline = ellipsePoints(center, radii, r.angle("rotation"));
  } else if (type == "rect") {
    r.require("size");
    const Vec2 center = r.vec2("center", Vec2(0));
    const Vec2 size = r.vec2("size", Vec2(1), true);
    const float radius = r.number("radius", 0, false);
    outline = rectPoints(center, size, radius, r.angle("rotation"));
  } else {
    return "type: \"" + type + "\" is not a shape (polygon, circle, ellipse, rect or line)";
  }
  const bool filled = r.has("fill");
  const Color fill = r.color("fill");
  const bool outlined = r.has("outline");
  const Color line = r.color("outline");
  // Read even without an outline, so a lone outlineWidth is checked and accepted but has no
  // effect.
  const float width = r.number("outlineWidth", 0.05f, true);
  r.finish();
  if (!r.ok()) return error;
  if (!filled && !outlined) return "fill: a shape needs a \"fill\" or an \"outline\" colour";
  if (filled) out.push_back(fillMesh(outline, fill));
  // The stroke is centred on the edge, so a width of 0.05 reaches 0.025 beyond the shape. It
  // follows the fill to be drawn over it.
  if (outlined) out.push_back(strokeMesh(outline, width, line, true));
  return {};
}

}  // namespace

std::shared_ptr<Sprite> Sprite::fromJson(const std::string& name, const Json& json, std::string& error) {
  if (!json.is_object()) {
    error = "a sprite must be an object with \"shapes\"";
    return nullptr;
  }
  auto sprite = std::make_shared<Sprite>();
  sprite->name_ = name;
  for (auto& [key, value] : json.items()) {
    if (key == "pivot") {
      if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
        error = "pivot: must be [x, y]";
        return nullptr;
      }
      sprite->pivot_ = Vec2(value[0].get<float>(), value[1].get<float>());
    } else if (key != "shapes") {
      error = key + ": is not a key of a sprite (pivot, shapes)";
      return nullptr;
    }
  }
  if (!json.contains("shapes") || !json["shapes"].is_array() || json["shapes"].empty()) {
    error = "shapes: must be a non-empty array of shapes";
    return nullptr;
  }
  const Json& shapes = json["shapes"];
  for (size_t i = 0; i < shapes.size(); ++i) {
    std::string err = readShape(shapes[i], sprite->meshes_);
    if (!err.empty()) {
      // Messages about the whole shape start with "must" and follow a colon, as in "shapes/2: must
      // be an object"; the others start with a key and extend the path, as in "shapes/2/radius: is
      // missing".
      error = "shapes/" + std::to_string(i) + (err.rfind("must", 0) == 0 ? ": " : "/") + err;
      return nullptr;
    }
  }
  // Done once all shapes are in, so the pivot becomes the origin for every mesh.
  for (ShapeMesh& m : sprite->meshes_)
    for (Vec2& p : m.points) p -= sprite->pivot_;
  sprite->computeBounds();
  return sprite;
}

// Takes the meshes as they are, with no checks and no pivot shift; their points must already be
// relative to the sprite's origin.
std::shared_ptr<Sprite> Sprite::fromMeshes(std::string name, std::vector<ShapeMesh> meshes) {
  auto sprite = std::make_shared<Sprite>();
  sprite->name_ = std::move(name);
  sprite->meshes_ = std::move(meshes);
  sprite->computeBounds();
  return sprite;
}

void Sprite::computeBounds() {
  bool any = false;
  for (const ShapeMesh& m : meshes_)
    for (const Vec2& p : m.points) {
      // The first point sets both corners, so the starting values never widen the box. Without
      // points the bounds stay as they were.
      boundsMin_ = any ? glm::min(boundsMin_, p) : p;
      boundsMax_ = any ? glm::max(boundsMax_, p) : p;
      any = true;
    }
}

}  // namespace engine
