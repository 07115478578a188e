/*
 * Builds and runs a modal card of UI objects for a timed interstitial or video. show creates the
 * objects when they are absent, stores the kind, times and callback, and activates the root. tick
 * has to be called as time passes, since it moves elapsed_ forward and lets refresh update the
 * countdown, progress and controls. A click reaches press through a button's listener; press hides
 * the card and then hands the ending to the callback. The objects are held by handles that are
 * tested before use, because something else may remove them.
 */
#include "engine/platform/ads/AdCard.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/ui/Button.h"
#include "engine/render/ui/Canvas.h"
#include "engine/render/ui/Image.h"
#include "engine/render/ui/RectTransform.h"
#include "engine/render/ui/Text.h"

namespace engine {

namespace {

// Each show sorts above the card shown before it, so the newest is on top.
int gShows = 0;

constexpr Color kBackdrop{0.03f, 0.04f, 0.07f, 0.94f};
constexpr Color kPanel{0.11f, 0.13f, 0.20f, 1};
constexpr Color kPanelEdge{0.32f, 0.39f, 0.58f, 1};
constexpr Color kAccent{0.98f, 0.71f, 0.20f, 1};
constexpr Color kAccentSoft{0.98f, 0.45f, 0.32f, 1};
constexpr Color kTrack{0.20f, 0.23f, 0.32f, 1};
constexpr Color kTitle{0.97f, 0.97f, 1, 1};
constexpr Color kBody{0.78f, 0.82f, 0.91f, 1};
constexpr Color kControl{0.27f, 0.32f, 0.46f, 1};
constexpr Color kControlText{0.97f, 0.97f, 1, 1};

constexpr float kCardWidth = 1040, kCardHeight = 620;
constexpr float kTrackWidth = 840;

RectTransform* place(SceneObject& o, Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivot = {0.5f, 0.5f}) {
  auto* rt = o.addComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = anchor;
  rt->pivot = pivot;
  rt->anchoredPosition = position;
  rt->sizeDelta = size;
  return rt;
}

Image* fill(SceneObject& o, Color color, ImageShape shape = ImageShape::Rect, float radius = 0) {
  auto* img = o.addComponent<Image>();
  img->setColor(color);
  img->shape = shape;
  img->cornerRadius = radius;
  return img;
}

Text* label(SceneObject& o, const std::string& text, int size, Color color, bool bold = false) {
  auto* t = o.addComponent<Text>();
  t->setText(text);
  t->fontSize = size;
  t->setColor(color);
  t->bold = bold;
  t->alignment = TextAlignment::MiddleCenter;
  return t;
}

// "3" for 2.2 seconds left: what a countdown shows.
std::string wholeSecondsLeft(double left) {
  // Rounding up keeps the count above 0 until time is up. The small subtraction absorbs rounding
  // noise, so 3.0000001 shows 3 and not 4, and the max keeps a late call at 0.
  return std::to_string(static_cast<int>(std::ceil(std::max(0.0, left) - 1e-6)));
}

}  // namespace

void AdCard::build(Component& owner) {
  Engine& e = owner.engine();
  SceneObject& home = owner.object();

  SceneObject* root = e.createObject(kRootName, &home);
  // Inactive while it is being built; show activates it once its texts and controls are set.
  root->setActive(false);
  root->addComponent<RectTransform>()->stretch();
  root->addComponent<Canvas>()->modal = true;

  SceneObject* backdrop = e.createObject("Backdrop", root);
  backdrop->addComponent<RectTransform>()->stretch();
  fill(*backdrop, kBackdrop)->raycastTarget = true;

  SceneObject* card = e.createObject("Card", root);
  place(*card, {0.5f, 0.5f}, {0, 0}, {kCardWidth, kCardHeight});
  Image* panel = fill(*card, kPanel, ImageShape::Rounded, 28);
  panel->outlineWidth = 3;
  panel->outlineColor = kPanelEdge;
  panel->raycastTarget = true;

  // A sponsor's mark: two overlapping discs beside the title.
  SceneObject* mark = e.createObject("Mark", card);
  place(*mark, {0.5f, 1}, {-360, -96}, {96, 96});
  fill(*mark, kAccent, ImageShape::Ellipse);
  SceneObject* markInner = e.createObject("Inner", mark);
  place(*markInner, {0.5f, 0.5f}, {26, -18}, {60, 60});
  fill(*markInner, kAccentSoft, ImageShape::Ellipse);

  SceneObject* title = e.createObject("Title", card);
  place(*title, {0.5f, 1}, {20, -96}, {640, 90});
  title_ = Handle<Text>(label(*title, "Advertisement", 64, kTitle, true));

  SceneObject* rule = e.createObject("Rule", card);
  place(*rule, {0.5f, 1}, {0, -170}, {kTrackWidth, 3});
  fill(*rule, kPanelEdge);

  SceneObject* message = e.createObject("Message", card);
  place(*message, {0.5f, 0.5f}, {0, 40}, {900, 120});
  message_ = Handle<Text>(label(*message, "", 38, kBody));

  SceneObject* countdown = e.createObject("Countdown", card);
  place(*countdown, {0, 0}, {100, 96}, {420, 84}, {0, 0.5f});
  Text* countdownText = label(*countdown, "", 36, kAccent, true);
  countdownText->alignment = TextAlignment::MiddleLeft;
  countdown_ = Handle<Text>(countdownText);

  SceneObject* progress = e.createObject("Progress", card);
  place(*progress, {0.5f, 0}, {0, 178}, {kTrackWidth, 14});
  fill(*progress, kTrack, ImageShape::Rounded, 7);
  SceneObject* bar = e.createObject("Fill", progress);
  RectTransform* barRect = bar->addComponent<RectTransform>();
  // Pinned to the track's left edge and spanning its height, with no width yet; refresh widens it
  // to the right as the video plays.
  barRect->anchorMin = {0, 0};
  barRect->anchorMax = {0, 1};
  barRect->pivot = {0, 0.5f};
  barRect->sizeDelta = {0, 0};
  fill(*bar, kAccent, ImageShape::Rounded, 7);
  progress_ = Handle<SceneObject>(progress);
  fill_ = Handle<RectTransform>(barRect);

  // Skip and close share the lower-right corner: a video trades one for the other.
  Handle<Component> ownerHandle(&owner);
  auto control = [&](const char* name, const char* caption, Ending ending) {
    SceneObject* o = e.createObject(name, card);
    place(*o, {1, 0}, {-100, 96}, {240, 88}, {1, 0.5f});
    fill(*o, kControl, ImageShape::Rounded, 20)->raycastTarget = true;
    Button* b = o->addComponent<Button>();
    // The listener holds a raw pointer to the card, so the owner's handle is tested first and a
    // click after the owner has gone does nothing.
    b->addListener([this, ownerHandle, ending] {
      if (ownerHandle) press(ending);
    });
    SceneObject* text = e.createObject("Label", o);
    text->addComponent<RectTransform>()->stretch();
    label(*text, caption, 36, kControlText, true);
    // Both controls start hidden; refresh turns each on when its time comes.
    o->setActive(false);
    return o;
  };
  skip_ = Handle<SceneObject>(control("Skip", "Skip", Ending::Skipped));
  close_ = Handle<SceneObject>(control("Close", "Close", Ending::Closed));
  root_ = Handle<SceneObject>(root);
}

void AdCard::show(Component& owner, Kind kind, const Times& times, const std::string& message,
                  std::function<void(Ending)> onEnd, bool pays) {
  // Rebuilt if something removed the card's objects.
  if (!root_ || !close_ || !skip_ || !progress_ || !countdown_ || !fill_) {
    // Clears what is left of a damaged card first, so that two roots do not stand under the owner.
    discard();
    build(owner);
  }
  kind_ = kind;
  pays_ = pays;
  times_ = times;
  // Assigned after discard, which would have cleared it. Showing again over an open card replaces
  // the earlier callback without calling it.
  onEnd_ = std::move(onEnd);
  shownAt_ = owner.engine().time().unscaledTime;
  elapsed_ = 0;
  if (Text* t = message_.get()) t->setText(message);
  // The remainder keeps the order between 30000 and 30999; the first show gets 30001.
  if (Canvas* c = root_->getComponent<Canvas>()) c->sortingOrder = kSortingOrderBase + (++gShows % 1000);
  progress_->setActive(kind == Kind::Video);
  // Run before the root is activated, so the card does not appear with the countdown or controls
  // of its last show.
  refresh();
  root_->setActive(true);
}

void AdCard::hide() {
  if (SceneObject* r = root_.get()) r->setActive(false);
  // Hiding from outside drops the callback uncalled; only press reports an ending.
  onEnd_ = nullptr;
}

void AdCard::discard() {
  if (SceneObject* r = root_.get()) {
    r->setActive(false);
    r->engine().destroy(r);
  }
  // With the root handle empty, visible() is false and the next show builds a new card.
  root_.reset();
  onEnd_ = nullptr;
}

bool AdCard::visible() const {
  SceneObject* r = root_.get();
  return r && r->activeSelf();
}

bool AdCard::closeShown() const {
  SceneObject* c = close_.get();
  // Hiding the card turns off only the root, so the control's own flag can still be on; both have
  // to be tested.
  return visible() && c && c->activeSelf();
}

bool AdCard::skipShown() const {
  SceneObject* s = skip_.get();
  return visible() && s && s->activeSelf();
}

void AdCard::tick() {
  if (!visible()) return;
  // Taken from the start time rather than summed tick by tick, so skipped or uneven ticks do not
  // make the timer drift.
  elapsed_ = root_->engine().time().unscaledTime - shownAt_;
  refresh();
}

void AdCard::refresh() {
  Text* countdown = countdown_.get();
  SceneObject* close = close_.get();
  SceneObject* skip = skip_.get();
  if (!countdown || !close || !skip) return;
  // With closeAfter 5 and 2.2 seconds gone, 2.8 are left and the text reads "Close in 3"; at 5 it
  // empties and the close control appears.
  if (kind_ == Kind::Interstitial) {
    bool closable = elapsed_ >= times_.closeAfter;
    close->setActive(closable);
    skip->setActive(false);
    countdown->setText(closable ? "" : "Close in " + wholeSecondsLeft(times_.closeAfter - elapsed_));
    return;
  }
  bool ended = elapsed_ >= times_.videoSeconds;
  close->setActive(ended);
  // Skip needs the video to be unfinished and close needs it finished, so the two do not show
  // together in their shared corner. With videoSeconds 30 and skipAfter 5, skip shows from 5 up to
  // 30 and close from 30 on. A skipAfter at or beyond the length means no skip at all.
  skip->setActive(!ended && elapsed_ >= times_.skipAfter);
  if (pays_)
    countdown->setText(ended ? "Reward earned" : "Reward in " + wholeSecondsLeft(times_.videoSeconds - elapsed_));
  else
    countdown->setText(ended ? "Video over" : "Ends in " + wholeSecondsLeft(times_.videoSeconds - elapsed_));
  if (RectTransform* bar = fill_.get()) {
    // A video of no length counts as complete, which also avoids dividing by zero. At 7.5 of 30
    // seconds the share is 0.25 and the bar is 210 of 840 wide; the clamp stops it at the track's
    // end.
    float share = times_.videoSeconds > 0 ? static_cast<float>(elapsed_ / times_.videoSeconds) : 1.f;
    bar->sizeDelta = {kTrackWidth * std::clamp(share, 0.f, 1.f), 0};
  }
}

bool AdCard::press(Ending ending) {
  // Tests the control that belongs to the ending, so a press from code obeys the same timing as a
  // click.
  if (ending == Ending::Closed ? !closeShown() : !skipShown()) return false;
  // Moved out first because hide clears onEnd_. The call comes last, when the card is already
  // hidden, so the callback may show it again without that being undone here.
  auto onEnd = std::move(onEnd_);
  hide();
  if (onEnd) onEnd(ending);
  return true;
}

}  // namespace engine
