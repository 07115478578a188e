#pragma once
// Filled shapes for the UI, drawn as triangles with SDL_RenderGeometry. Points
// are in SDL's pixel space (origin top-left).
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/ui/Image.h"

struct SDL_Renderer;

namespace engine::uidraw {

struct Box {
  float left = 0, top = 0, width = 0, height = 0;
};

// The outline of a shape filling `box`, clockwise on screen; `segments` points
// per quarter turn for the rounded kinds, so an inset copy has as many points.
std::vector<Vec2> outline(const Box& box, ImageShape shape, float radius, int segments);
int segmentsFor(float radiusPixels);

// A convex polygon; with `feather`, its edge fades over about one pixel.
void fillConvex(SDL_Renderer* r, const std::vector<Vec2>& points, const Color& color, bool feather);

}  // namespace engine::uidraw
