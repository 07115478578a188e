#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/Fields.h"

namespace engine {

class GeometryBatch;

// What the world renderers (sprites, line strips, particles) share: their place
// in the drawing order. Lower layers draw first; within a layer, lower orders
// draw first; ties keep the hierarchy's depth-first order.
class Renderer : public Component {
 public:
  int sortingLayer = 0;
  int orderInLayer = 0;

  // Appends this renderer's triangles, every point mapped through the camera's
  // world-to-pixel matrix (pixels with the origin bottom-left).
  virtual void appendGeometry(GeometryBatch& batch, const Mat4& worldToPixels) const = 0;

 protected:
  template <class T>
  static void describeSorting(TypeBuilder<T>& t) {
    t.field("sortingLayer", &Renderer::sortingLayer).field("orderInLayer", &Renderer::orderInLayer);
  }
};

}  // namespace engine
