#pragma once
#include <functional>
#include <string>

#include "engine/core/Handle.h"

namespace engine {

class Component;
class SceneObject;
class Text;
class Image;
class RectTransform;

// The full-screen card an ad service shows: an ordinary modal UI canvas above
// everything else, built of ordinary UI objects under the service's object so
// that clicks (input scripts, tests) reach its controls by path:
//
//   <service>/AdCard                    Canvas (modal), on top of every other canvas
//   <service>/AdCard/Backdrop           Image over the whole screen, takes every touch
//   <service>/AdCard/Card               the panel
//   <service>/AdCard/Card/Title         Text "Advertisement"
//   <service>/AdCard/Card/Message       Text (what the ad is for)
//   <service>/AdCard/Card/Countdown     Text (seconds left)
//   <service>/AdCard/Card/Progress/Fill Image (a video's progress)
//   <service>/AdCard/Card/Skip          Button (videos, after the skip delay)
//   <service>/AdCard/Card/Close         Button (after the close delay; a video's at its end)
//
// Timers run on unscaled time, so a card works at time scale 0.
class AdCard {
 public:
  enum class Kind { Interstitial, Video };
  enum class Ending { Closed, Skipped };
  struct Times {
    float closeAfter = 0;    // interstitials: until the close control shows
    float videoSeconds = 0;  // videos: the length; close shows at the end
    float skipAfter = 0;     // videos: until the skip control shows
  };

  static constexpr const char* kRootName = "AdCard";
  // Cards sort above any canvas the game uses; each show goes above the last.
  static constexpr int kSortingOrderBase = 30000;

  AdCard() = default;
  AdCard(const AdCard&) = delete;
  AdCard& operator=(const AdCard&) = delete;

  // Builds the card under `owner`'s object on first use and shows it. A press
  // on close or skip hides the card and then calls `onEnd` (only while `owner`
  // lives). A video that `pays` counts down to its reward; one that does not
  // only to its end.
  void show(Component& owner, Kind kind, const Times& times, const std::string& message,
            std::function<void(Ending)> onEnd, bool pays = false);
  void hide();
  // Removes the card's objects (the service is going away).
  void discard();
  // Advances the countdown and shows the controls that are due.
  void tick();

  bool visible() const;
  Kind kind() const { return kind_; }
  bool closeShown() const;
  bool skipShown() const;
  // A video has played to its end (its close control shows).
  bool videoEnded() const { return visible() && kind_ == Kind::Video && elapsed_ >= times_.videoSeconds; }
  double elapsed() const { return elapsed_; }
  SceneObject* root() const { return root_.get(); }
  SceneObject* closeControl() const { return close_.get(); }
  SceneObject* skipControl() const { return skip_.get(); }
  // Presses a control as a click would: nothing unless it is showing.
  bool press(Ending ending);

 private:
  void build(Component& owner);
  void refresh();

  Handle<SceneObject> root_, close_, skip_, progress_;
  Handle<Text> title_, message_, countdown_;
  Handle<RectTransform> fill_;
  Kind kind_ = Kind::Interstitial;
  bool pays_ = false;
  Times times_;
  double shownAt_ = 0;  // unscaled time
  double elapsed_ = 0;
  std::function<void(Ending)> onEnd_;
};

}  // namespace engine
