#pragma once

namespace engine {

class Engine;
class SceneObject;
class Component;

// A module's hook into the frame loop (physics, animation, rendering, audio,
// the store flush). Systems run in the order they were added to the engine.
class System {
 public:
  virtual ~System() = default;
  virtual void input(Engine&) {}
  // Fixed physics steps due, each followed by its contact events.
  virtual void physics(Engine&) {}
  // After frame ticks, delayed calls and timed sequences: animators, particles, lines.
  virtual void animate(Engine&) {}
  virtual void render(Engine&) {}
  // Last of the frame: the saved-state flush.
  virtual void endFrame(Engine&) {}
  // An object (and its subtree) moved in the hierarchy, or changed activation.
  virtual void hierarchyChanged(Engine&, SceneObject&) {}
  // An object and its subtree were marked for destruction (already out of searches).
  virtual void objectDestroyed(Engine&, SceneObject&) {}
  // A component was added (outside a build), removed, or went live or not live
  // (enabled on an active object, or not).
  virtual void componentChanged(Engine&, Component&) {}
};

}  // namespace engine
