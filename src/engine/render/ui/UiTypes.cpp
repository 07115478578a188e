/*
 * Registers the six UI types with the registry the caller passes in, so one call makes them all
 * known to it.
 */
#include "engine/data/Fields.h"
#include "engine/render/ui/Button.h"
#include "engine/render/ui/Canvas.h"
#include "engine/render/ui/Image.h"
#include "engine/render/ui/RectTransform.h"
#include "engine/render/ui/Slider.h"
#include "engine/render/ui/Text.h"

namespace engine {

void registerUiTypes(TypeRegistry& r) {
  r.add<Canvas>();
  r.add<RectTransform>();
  r.add<Image>();
  r.add<Text>();
  r.add<Slider>();
  r.add<Button>();
}

}  // namespace engine
