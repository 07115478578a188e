/*
 * Feeds a line renderer from three scene objects. The start method sizes both the line and the
 * points buffer from lengthOfLineRenderer; update then refreshes the first three points and pushes
 * the whole buffer to the line.
 */
#include "game/player/Canhcung.h"

#include <string>

namespace game {

void Canhcung::start() {
  if (engine::LineRenderer* line = lineRenderer.get()) {
    line->setWidth(0.04f);
    line->setPositionCount(lengthOfLineRenderer);
  }
  points.assign(static_cast<size_t>(lengthOfLineRenderer), engine::Vec3(0, 0, 0));
}

void Canhcung::update() {
  // The writes below use indices 0 to 2, so nothing happens until start has sized the buffer.
  if (points.size() < 3) return;
  // tagetdich comes first, so it is one end of the strip and taget the middle; a missing object
  // leaves its point unchanged.
  if (auto* o = tagetdich.get()) points[0] = o->transform().position();
  if (auto* o = taget.get()) points[1] = o->transform().position();
  if (auto* o = taget2.get()) points[2] = o->transform().position();
  if (engine::LineRenderer* line = lineRenderer.get())
    for (size_t i = 0; i < points.size(); ++i) line->setPosition(static_cast<int>(i), points[i]);
}

void Canhcung::describe(engine::TypeBuilder<Canhcung>& t) {
  t.field("c1", &Canhcung::c1)
      .field("c2", &Canhcung::c2)
      // The strip has three tracked points; fewer would leave the string unset.
      .field("lengthOfLineRenderer", &Canhcung::lengthOfLineRenderer).range(3, 1000)
      .field("taget", &Canhcung::taget)
      .field("taget2", &Canhcung::taget2)
      .field("tagetdich", &Canhcung::tagetdich)
      .field("lineRenderer", &Canhcung::lineRenderer);
  t.state("points", &Canhcung::points);
}

}  // namespace game
