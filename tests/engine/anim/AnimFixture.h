/*
 * Gives animation tests an engine that runs an AnimationSystem, and animators whose controller is
 * parsed from inline JSON; a parse error is reported by a non-fatal check, so the test goes on
 * with a null controller.
 */
#pragma once
#include "EngineFixture.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"

namespace testing_support {

class AnimFixture : public EngineFixture {
 protected:
  AnimFixture() { engine().addSystem(std::make_unique<engine::AnimationSystem>()); }

  static engine::AssetRef<engine::AnimatorController> controllerFrom(const std::string& json) {
    std::string error;
    auto c = engine::AnimatorController::fromJson("test", engine::Json::parse(json), error);
    EXPECT_TRUE(c) << error;
    return {"test", c};
  }
  engine::Animator* animated(engine::SceneObject* o, const std::string& json) {
    auto* a = o->addComponent<engine::Animator>();
    a->controller = controllerFrom(json);
    return a;
  }
};

}  // namespace testing_support
