/*
 * Builds a notice as a small tree of its own: a canvas root, a rounded box and a text filling the
 * box. The root is handed to a delayed destroy, so nothing has to be kept or closed by the caller.
 */
#include "engine/render/ui/Notice.h"

#include "engine/core/Engine.h"
#include "engine/platform/Settings.h"
#include "engine/render/ui/Canvas.h"
#include "engine/render/ui/Image.h"
#include "engine/render/ui/RectTransform.h"
#include "engine/render/ui/Text.h"

namespace engine {

void showNotice(Engine& e, const std::string& text) {
  if (SceneObject* old = e.findByPath("Notice")) e.destroy(old);
  SceneObject* root = e.createObject("Notice");
  root->addComponent<RectTransform>()->stretch();
  root->addComponent<Canvas>()->sortingOrder = 30000;  // over everything, ad cards included
  SceneObject* box = e.createObject("Box", root);
  auto* rt = box->addComponent<RectTransform>();
  // Both anchors are the bottom centre and the pivot stays at its default middle, so the box spans
  // y 62 to 158 in reference pixels.
  rt->anchorMin = rt->anchorMax = {0.5f, 0};
  rt->anchoredPosition = {0, 110};
  rt->sizeDelta = {1200, 96};
  auto* img = box->addComponent<Image>();
  img->setColor({0.09f, 0.12f, 0.16f, 0.92f});
  img->shape = ImageShape::Rounded;
  img->cornerRadius = 30;
  // With no button here either, presses pass through the notice.
  img->raycastTarget = false;
  SceneObject* line = e.createObject("Text", box);
  line->addComponent<RectTransform>()->stretch();
  auto* t = line->addComponent<Text>();
  t->setText(text);
  t->fontSize = 38;
  t->setColor({1, 1, 1, 1});
  t->alignment = TextAlignment::MiddleCenter;
  e.destroy(root, Settings::getFloat("notice.seconds", 3));
}

}  // namespace engine
