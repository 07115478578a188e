#pragma once
// Shared by the rendering tests: sprites from inline JSON and a camera.
#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"

namespace render_test {

inline engine::AssetRef<engine::Sprite> spriteFrom(const std::string& json, const std::string& name = "Test") {
  std::string error;
  auto sprite = engine::Sprite::fromJson(name, engine::Json::parse(json), error);
  EXPECT_TRUE(sprite) << error;
  return engine::AssetRef<engine::Sprite>(name, sprite);
}

// A camera at (x, y, -10) marked main.
inline engine::Camera* addCamera(engine::Engine& e, float size, engine::Vec3 position = {0, 0, -10}) {
  engine::SceneObject* o = e.createObject("Main Camera");
  o->transform().setPosition(position);
  auto* cam = o->addComponent<engine::Camera>();
  cam->size = size;
  cam->isMain = true;
  return cam;
}

}  // namespace render_test
