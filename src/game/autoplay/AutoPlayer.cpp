/*
 * Plays the game by turning what the scene holds into pointer events, one call of plan per frame.
 * plan first lets observe update the match records, then calls decide if no gesture is still
 * queued and the rest after the last click is over, and finally hands out the events that have
 * come due. decide goes through the possible screens in a fixed order, and the first one that
 * applies takes the turn; play comes last and leads through targets and solve to shoot. Whole
 * gestures are queued at once under future frame numbers, so a drag spreads over many frames with
 * no new decision in between.
 */
#include "game/autoplay/AutoPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/ui/Canvas.h"
#include "engine/render/ui/UISystem.h"
#include "engine/store/PersistentStore.h"
#include "game/enemies/EnamyShoot.h"
#include "game/enemies/Enmayrun.h"
#include "game/items/FlyflowSin.h"
#include "game/match/GameKeys.h"
#include "game/match/Uimanager.h"
#include "game/menus/GameManager.h"
#include "game/player/Controil.h"
#include "game/shop/ShopManger.h"

namespace game {

using engine::Engine;
using engine::InputEvent;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = 180.f / kPi;

// The controls it presses, by the paths the scenes give them.
constexpr const char* kAccept = "Canvas/Policy/Card/Accept";
constexpr const char* kContinue = "Canvas/Policy/Card/Continue";
constexpr const char* kCloseHint = "HUD/Hint/btnCloseHint";
constexpr const char* kMenu = "HUD/Menu";
constexpr const char* kStart = "HUD/Menu/btnStart";
constexpr const char* kVideo = "HUD/Menu/btnVideo";
constexpr const char* kShop = "HUD/Menu/MenuButtons/Shop";
constexpr const char* kArcherChoice = "HUD/Menu/CharacterChoice/Archer";
constexpr const char* kBladeChoice = "HUD/Menu/CharacterChoice/Swordsman";
constexpr const char* kShopBack = "HUD/ShopPanel/Card/Back";
constexpr const char* kPause = "HUD/btnPause";
constexpr const char* kResume = "Overlay/PausePanel/Card/Resume";
constexpr const char* kHome = "Overlay/PausePanel/Card/Home";
constexpr const char* kJump = "HUD/Poses/btnJump";
constexpr const char* kSit = "HUD/Poses/btnSit";

// How often the player does the things it does now and then.
constexpr float kVideoChance = 0.3f;      // per menu visit
constexpr float kShopChance = 0.6f;       // per menu visit (always with cash to spend)
constexpr float kCharacterChance = 0.2f;  // per menu visit
constexpr float kSkipChance = 0.2f;       // per rewarded video
constexpr float kHomeChance = 0.2f;       // per pause
constexpr float kPauseEvery[2] = {20, 70};  // seconds of play between pauses
constexpr float kPoseEvery[2] = {4, 14};    // seconds of play between jumps and sits
constexpr float kPoseSeconds = 1.2f;        // a pose lasts 1 s; no shot until it is over

Vec2 xy(const Vec3& v) { return {v.x, v.y}; }

// Turns v counter-clockwise for positive degrees: (1, 0) by 90 gives (0, 1).
Vec2 rotate(Vec2 v, float degrees) {
  const float r = degrees / kDegrees, c = std::cos(r), s = std::sin(r);
  return {c * v.x - s * v.y, s * v.x + c * v.y};
}

float angleOf(Vec2 v) { return std::atan2(v.y, v.x) * kDegrees; }

// The result lies above -180 and up to 180: 270 becomes -90, and -180 becomes 180.
float wrap180(float degrees) {
  degrees = std::fmod(degrees, 360.f);
  if (degrees > 180) degrees -= 360;
  if (degrees <= -180) degrees += 360;
  return degrees;
}

// The centre of an object's first box collider, or its position.
Vec2 centreOf(const SceneObject& o) {
  // The collider's offset is in the object's own space, so it has to go through the transform to
  // give a world point.
  if (auto* box = o.getComponent<engine::BoxCollider2D>())
    return xy(o.transform().transformPoint(Vec3(box->offset, 0)));
  return xy(o.transform().position());
}

const SceneObject* partNamed(const std::vector<engine::Handle<SceneObject>>& parts, const char* name) {
  for (const auto& h : parts)
    if (const SceneObject* p = h.get(); p && p->name() == name) return p;
  return nullptr;
}

// Searches depth first in child order and returns the first match; the root's own name is not
// tested.
const SceneObject* descendantNamed(const SceneObject& root, const char* name) {
  for (const SceneObject* c : root.children()) {
    if (c->name() == name) return c;
    if (const SceneObject* d = descendantNamed(*c, name)) return d;
  }
  return nullptr;
}

}  // namespace

// The skill is clamped because 1 - skill_ later scales the errors and random ranges, which must
// not turn negative.
AutoPlayer::AutoPlayer(float skill, uint32_t seed)
    : skill_(std::clamp(skill, 0.f, 1.f)), random_(seed ^ 0x5eed1e55u) {}

float AutoPlayer::gauss() {
  // Box-Muller on the player's own generator, so a seed repeats everywhere.
  const float u = std::max(random_.value(), 1e-7f), v = random_.value();
  // The floor of 1e-7 on u keeps the logarithm finite, which also limits the result to about 5.7
  // either way.
  return std::sqrt(-2.f * std::log(u)) * std::cos(2 * kPi * v);
}

std::vector<InputEvent> AutoPlayer::plan(Engine& e) {
  frame_ = e.time().frameCount;
  observe(e);
  // An unfinished gesture blocks new decisions, so the events of two gestures cannot interleave.
  if (pending_.empty() && e.time().unscaledTime >= restUntil_) decide(e);
  std::vector<InputEvent> out;
  // Events still ahead stay at the front and due ones move to the back, both in the order they
  // were queued, so a press keeps its place before its release. For a click decided in frame 100,
  // the press leaves in this call and the release, marked 101, in the next.
  auto due = std::stable_partition(pending_.begin(), pending_.end(),
                                   [&](const Pending& p) { return p.frame > frame_; });
  for (auto it = due; it != pending_.end(); ++it) out.push_back(it->event);
  pending_.erase(due, pending_.end());
  return out;
}

void AutoPlayer::press(uint64_t frame, InputEvent::Kind kind, Vec2 pixel) {
  pending_.push_back({frame, InputEvent::pointer(frame, kind, pixel)});
}

void AutoPlayer::rest(Engine& e, float seconds) { restUntil_ = e.time().unscaledTime + seconds; }

// Holds one subject at a time. A new name restarts the clock and draws a reaction of 0.25 to 0.7 s
// of real time, so the first call for a subject returns false; callers repeat the same name frame
// after frame until it returns true.
bool AutoPlayer::noticed(Engine& e, const std::string& what) {
  const double now = e.time().unscaledTime;
  if (what != noticed_) {
    noticed_ = what;
    noticedAt_ = now;
    reaction_ = random_.range(0.25f, 0.7f);
  }
  return now >= noticedAt_ + reaction_;
}

bool AutoPlayer::visible(Engine& e, const SceneObject* control) const {
  if (!control || control->isDestroyed() || !control->activeInHierarchy()) return false;
  auto* ui = e.system<engine::UISystem>();
  if (!ui) return false;
  // The hit test runs at the control's centre. A hit on a descendant, such as a label inside a
  // button, counts as the control itself.
  const SceneObject* hit = ui->hitTest(e, ui->screenCenter(*control));
  return hit && (hit == control || hit->isDescendantOf(*control));
}

bool AutoPlayer::click(Engine& e, const SceneObject* control) {
  if (!visible(e, control)) return false;
  // The UISystem needs no check here, since visible has already failed if there is none.
  const Vec2 at = e.system<engine::UISystem>()->screenCenter(*control);
  press(frame_, InputEvent::Kind::Down, at);
  press(frame_ + 1, InputEvent::Kind::Up, at);
  // Forgetting the subject makes the player take a fresh reaction time if the same thing is still
  // there after the click.
  noticed_.clear();
  rest(e, random_.range(0.15f, 0.35f));
  return true;
}

bool AutoPlayer::clickPath(Engine& e, const std::string& path) { return click(e, e.findByPath(path)); }

// ---------------------------------------------------------------------------
// Keeping count of the matches.

void AutoPlayer::observe(Engine& e) {
  const double now = e.time().time;
  if (matchOpen_ && !matches_.empty()) {
    Match& m = matches_.back();
    if (const Uimanager* ui = matchUi_.get()) {
      // Arrows already flying may still score after the archer falls.
      m.kills = std::max(m.kills, ui->score);
      // While the match is being played its end time moves along with the clock. The frame that
      // finds the archer dead sets it one last time, and after that it stays fixed although kills
      // may still rise.
      if (m.how == Match::End::Playing) {
        const SceneObject* playing = matchArcher_.get();
        const Controil* c = playing ? playing->getComponent<Controil>() : nullptr;
        if (!c || c->isdie) m.how = Match::End::Died;
        m.end = now;
      }
    } else {
      // The scene went (home): the match is left where it stood.
      if (m.how == Match::End::Playing) m.how = Match::End::Left;
      matchOpen_ = false;
    }
  }
  Uimanager* ui = Uimanager::instance;
  Controil* archer = Controil::instance;
  // The last test here keeps the archer of the recorded match from opening a second one, so a
  // replay counts as a new match once a different archer object is in play.
  if (!ui || !ui->isPlay || !archer || archer->isdie || archer->object().isDestroyed() ||
      matchArcher_.get() == &archer->object())
    return;
  // A living archer in play that has not played yet: a new match.
  if (matchOpen_ && matches_.back().how == Match::End::Playing) matches_.back().how = Match::End::Left;
  Match m;
  m.number = static_cast<int>(matches_.size()) + 1;
  m.start = m.end = now;
  matches_.push_back(m);
  matchOpen_ = true;
  matchUi_ = ui;
  matchArcher_ = &archer->object();
  // The pacing starts afresh with each match, and the busy marks of the previous match's targets
  // are dropped with it.
  nextShot_ = now + random_.range(0.3f, 0.8f);
  nextPause_ = now + random_.range(kPauseEvery[0], kPauseEvery[1]);
  nextPose_ = now + random_.range(kPoseEvery[0], kPoseEvery[1]);
  poseUntil_ = 0;
  busyUntil_.clear();
}

std::vector<AutoPlayer::Match> AutoPlayer::takeEnded() {
  // A match is told once nothing can change it: the next one has begun, its
  // scene has gone, or the run has ended.
  const size_t closed = matches_.size() - (matchOpen_ ? 1 : 0);
  std::vector<Match> out(matches_.begin() + static_cast<std::ptrdiff_t>(std::min(reported_, closed)),
                         matches_.begin() + static_cast<std::ptrdiff_t>(closed));
  reported_ = std::max(reported_, closed);
  return out;
}

// Observes once more to take in the last kills and the end time. A match still in progress keeps
// End::Playing, which describe prints as "playing".
void AutoPlayer::finish(Engine& e) {
  observe(e);
  matchOpen_ = false;
}

int AutoPlayer::kills() const {
  int k = 0;
  for (const Match& m : matches_) k += m.kills;
  return k;
}

double AutoPlayer::longestMatch() const {
  double s = 0;
  for (const Match& m : matches_) s = std::max(s, m.seconds());
  return s;
}

std::string AutoPlayer::summary(size_t objectsAtEnd) const {
  char line[200];
  std::snprintf(line, sizeof line, "autoplay: %zu matches, %d kills, %.0f s longest match, %zu objects at the end",
                matches_.size(), kills(), longestMatch(), objectsAtEnd);
  return line;
}

std::string AutoPlayer::describe(const Match& m) {
  const char* how = m.how == Match::End::Died ? "died" : m.how == Match::End::Left ? "left" : "playing";
  char line[160];
  std::snprintf(line, sizeof line, "autoplay: match %d: %d kills in %.1f s (%s)", m.number, m.kills, m.seconds(), how);
  return line;
}

// ---------------------------------------------------------------------------
// What to do next, in the order a player looks.

void AutoPlayer::decide(Engine& e) {
  // Each handler returns true when its screen is up, even if nothing was pressed, and so keeps the
  // later steps from acting behind it.
  if (handleCard(e)) return;
  if (visible(e, e.findByPath(kAccept)) || visible(e, e.findByPath(kContinue))) {
    // Accept is tried first; Continue is pressed if Accept could not be.
    if (noticed(e, "consent")) clickPath(e, kAccept) || clickPath(e, kContinue);
    return;
  }
  Uimanager* ui = Uimanager::instance;
  if (!ui) return;
  if (visible(e, e.findByPath(kCloseHint))) {
    if (noticed(e, "hint")) clickPath(e, kCloseHint);
    return;
  }
  if (visible(e, ui->btnPlay.get())) {
    if (noticed(e, "replay")) click(e, ui->btnPlay.get());
    return;
  }
  if (handlePause(e)) return;
  // The shop comes before the menu. Returning here leaves inMenu_ set, so the menu plan goes on
  // where it stood once the shop is closed.
  if (handleShop(e)) return;
  if (handleMenu(e)) return;
  // Reached when the menu is not showing, so its next appearance counts as a new visit with a new
  // plan.
  inMenu_ = false;
  Controil* archer = Controil::instance;
  if (ui->isPlay && archer && !archer->isdie && !e.time().stands()) play(e, *archer);
}

bool AutoPlayer::handleCard(Engine& e) {
  // An advertisement: a modal canvas with the card's controls.
  const SceneObject* card = nullptr;
  for (engine::Canvas* c : e.findComponents<engine::Canvas>())
    if (c->modal && c->isLive()) card = &c->object();
  if (!card) {
    if (noticed_.rfind("card", 0) == 0) noticed_.clear();
    return false;
  }
  // The id in the name gives a second card its own reaction time and its own choice about
  // skipping.
  const std::string what = "card " + std::to_string(card->id());
  // Must come before noticed, which stores the name: after that call the names match and the
  // choice would not be drawn.
  if (noticed_ != what) skipThisVideo_ = random_.value() < kSkipChance;
  if (!noticed(e, what)) return true;
  const SceneObject* skip = descendantNamed(*card, "Skip");
  const SceneObject* close = descendantNamed(*card, "Close");
  // click fails on a control that is absent or covered, so a wish to skip falls through to Close
  // while Skip cannot be pressed.
  if (skipThisVideo_ && click(e, skip)) return true;
  if (click(e, close)) return true;
  return true;  // a video plays on: wait for its end
}

bool AutoPlayer::handlePause(Engine& e) {
  GameManager* menus = GameManager::instance;
  const SceneObject* panel = menus ? menus->pausePanel.get() : nullptr;
  if (!panel || !panel->activeInHierarchy()) return false;
  if (noticed_ != "pause") {
    leaveThisPause_ = random_.value() < kHomeChance;
    pauseFor_ = random_.range(0.5f, 2.5f);
    // Called to store the subject and stamp noticedAt_; the result is ignored because pauseFor_
    // sets the wait instead.
    noticed(e, "pause");
  }
  // Measured in real time from the moment the panel was noticed, 0.5 to 2.5 s. The click clears
  // the subject, so a panel that stays up gets a new choice and a new wait.
  if (e.time().unscaledTime >= noticedAt_ + pauseFor_) clickPath(e, leaveThisPause_ ? kHome : kResume);
  return true;
}

bool AutoPlayer::handleMenu(Engine& e) {
  const SceneObject* menu = e.findByPath(kMenu);
  if (!menu || !menu->activeInHierarchy()) return false;
  if (!inMenu_) {
    // A new visit: what to do before playing.
    inMenu_ = true;
    ++menuVisits_;
    menuPlan_.clear();
    const int cash = engine::PersistentStore::current().get(keys::TotalCash);
    if (random_.value() < kVideoChance) menuPlan_.push_back(kVideo);
    if (cash > 0 || random_.value() < kShopChance) menuPlan_.push_back(kShop);
    if (random_.value() < kCharacterChance) menuPlan_.push_back(random_.value() < 0.5f ? kArcherChoice : kBladeChoice);
    menuPlan_.push_back(kStart);
    // Video, shop and start become start, shop and video, so pop_back yields them in the intended
    // order with start last.
    std::reverse(menuPlan_.begin(), menuPlan_.end());  // taken from the back
  }
  if (menuPlan_.empty()) return true;  // play has been pressed: it starts shortly
  // The number of steps left is part of the name, so "menu 3" and "menu 2" are separate subjects,
  // each with its own reaction time.
  if (!noticed(e, "menu " + std::to_string(menuPlan_.size()))) return true;
  const std::string next = menuPlan_.back();
  // Makes handleShop build its full plan again when the panel opens.
  if (next == kShop) inShop_ = false;
  // A control that is not there is passed over; play is waited for.
  if (clickPath(e, next) || next != kStart) menuPlan_.pop_back();
  return true;
}

bool AutoPlayer::handleShop(Engine& e) {
  GameManager* menus = GameManager::instance;
  const SceneObject* panel = menus ? menus->shopPanel.get() : nullptr;
  if (!panel || !panel->activeInHierarchy()) {
    inShop_ = false;
    return false;
  }
  ShopManger* shop = panel->getComponent<ShopManger>();
  if (!inShop_) {
    inShop_ = true;
    // Taken from the back: the ribbon tab, buying and wearing come first, then the same for
    // blades, then the way out.
    shopPlan_ = {"back", "wear blade", "buy blade", "tab blade", "wear ribbon", "buy ribbon", "tab ribbon"};
  }
  // A purchase leaves the step count as it was, but its click clears the subject, so the next
  // purchase still waits for a reaction.
  if (!noticed(e, "shop " + std::to_string(shopPlan_.size()))) return true;
  if (shopPlan_.empty() || !shop) {
    clickPath(e, kShopBack);
    return true;
  }
  const std::string step = shopPlan_.back();
  const bool blade = step.find("blade") != std::string::npos;
  const auto& buys = blade ? shop->bladeBuy : shop->ribbonBuy;
  if (step.rfind("tab", 0) == 0) {
    // The step is used up before the search, so a tab with no button to press is passed over
    // instead of tried forever.
    shopPlan_.pop_back();
    for (const auto& look : blade ? shop->bladeBtn : shop->ribbonBtn)
      if (click(e, look.get())) break;
  } else if (step.rfind("buy", 0) == 0) {
    // The cheapest item it can afford, one at a time, until none is left.
    const int cash = engine::PersistentStore::current().get(keys::TotalCash);
    int best = -1;
    // Stops at the shorter of the two lists. With 100 cash and prices 80, 50 and 120, best goes
    // from 0 to 1 and stays there; of equal prices the earlier item wins.
    for (size_t i = 0; i < buys.size() && i < shop->price.size(); ++i)
      if (visible(e, buys[i].get()) && shop->price[i] <= cash &&
          (best < 0 || shop->price[i] < shop->price[static_cast<size_t>(best)]))
        best = static_cast<int>(i);
    // The buy step stays in the plan after a successful click, which is what makes the buying
    // repeat; it ends when nothing is affordable or the click fails.
    if (best < 0 || !click(e, buys[static_cast<size_t>(best)].get())) shopPlan_.pop_back();
  } else if (step.rfind("wear", 0) == 0) {
    shopPlan_.pop_back();
    // Any item it owns: its wear control shows once the buy control is gone.
    std::vector<const SceneObject*> wearable;
    for (const auto& b : buys)
      if (const SceneObject* buy = b.get(); buy && buy->parent())
        if (const SceneObject* wear = buy->parent()->findChild("Wear"); visible(e, wear)) wearable.push_back(wear);
    if (!wearable.empty()) click(e, wearable[static_cast<size_t>(random_.range(0, static_cast<int>(wearable.size())))]);
  } else {
    // If this press fails, the empty plan sends later turns to the branch above, which tries Back
    // again.
    shopPlan_.clear();
    clickPath(e, kShopBack);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Playing.

void AutoPlayer::play(Engine& e, Controil& archer) {
  const double now = e.time().time;
  if (now >= nextPause_) {
    // Set before the click, so a pause button that cannot be pressed is not tried again until the
    // next interval.
    nextPause_ = now + random_.range(kPauseEvery[0], kPauseEvery[1]);
    if (clickPath(e, kPause)) return;
  }
  if (now >= nextPose_) {
    nextPose_ = now + random_.range(kPoseEvery[0], kPoseEvery[1]);
    if (clickPath(e, random_.value() < 0.5f ? kJump : kSit)) {
      poseUntil_ = now + kPoseSeconds;
      return;
    }
  }
  if (now < poseUntil_ || now < nextShot_) return;
  // If no shot is possible, nextShot_ stays in the past and the next free turn tries again. The
  // gap counts from the start of the draw: 0.07 to 0.13 s at skill 1, 0.7 to 1.3 s at skill 0.
  if (shoot(e, archer)) {
    // A better player shoots again sooner.
    nextShot_ = now + (0.1f + 0.9f * (1 - skill_)) * random_.range(0.7f, 1.3f);
  }
}

// Lists what is worth shooting at, most urgent first. Pickups tagged dieall have priority 0,
// runners 1, and archers 3; an hp pickup has 2 when checkDie is 50 or less and 4 above that, and
// is left out from 100 up. Within one priority the nearer target comes first.
std::vector<AutoPlayer::Target> AutoPlayer::targets(Engine& e, const Controil& archer) const {
  std::vector<Target> out;
  const Vec2 me = xy(archer.object().transform().position());
  const double now = e.time().time;
  for (EnamyShoot* enemy : e.findComponents<EnamyShoot>()) {
    if (enemy->isdie) continue;
    // The head kills with one arrow.
    const SceneObject* head = partNamed(enemy->AllBody, "H");
    const SceneObject* torso = partNamed(enemy->AllBody, "Torso");
    const SceneObject* part = head ? head : torso;
    if (!part) continue;
    // The point is captured as a constant, so an archer is treated as standing still for the whole
    // flight.
    const Vec2 p = centreOf(*part);
    out.push_back({enemy->object().id(), 3, glm::distance(p, me), [p](float) { return p; }, true});
  }
  for (Enmayrun* runner : e.findComponents<Enmayrun>()) {
    if (runner->dead()) continue;
    const SceneObject* part = descendantNamed(runner->object(), "dead");
    if (!part) continue;
    const Vec2 p = centreOf(*part);
    // A runner is taken to move in a straight line along its right axis: from (5, 0) at (-2, 0)
    // per second it is expected at (2, 0) after 1.5 s.
    const Vec2 v = xy(runner->object().transform().right()) * runner->speed;
    // It keeps coming: every arrow that can reach it is worth loosing.
    out.push_back({runner->object().id(), 1, glm::distance(p, me), [p, v](float t) { return p + v * t; }, false});
  }
  for (FlyflowSin* pickup : e.findComponents<FlyflowSin>()) {
    const SceneObject& o = pickup->object();
    const bool heal = o.compareTag(tags::hp);
    if (!heal && !o.compareTag(tags::dieall)) continue;
    if (heal && archer.checkDie >= 100) continue;
    // Its path point moves on; the sway keeps step with the game clock.
    const Vec2 up = xy(o.transform().up()) * pickup->magnitude;
    const Vec2 right = xy(o.transform().right()) * pickup->MoveSpeed;
    const float f = pickup->frequency;
    // The current sway is taken off to recover the path point: at height 4, with magnitude 2, a
    // sine of 0.5 and up vertical, the path is at 3. The prediction adds back the sway for the
    // later time, so at t = 0 it gives the present position.
    const Vec2 path = xy(o.transform().position()) - up * std::sin(static_cast<float>(now) * f);
    out.push_back({o.id(), heal ? (archer.checkDie <= 50 ? 2 : 4) : 0, glm::distance(path, me),
                   [=](float t) { return path + right * t + up * std::sin((static_cast<float>(now) + t) * f); }, true});
  }
  std::stable_sort(out.begin(), out.end(), [](const Target& a, const Target& b) {
    return a.priority != b.priority ? a.priority < b.priority : a.distance < b.distance;
  });
  return out;
}

// Finds the shot angle that meets the target `lead` seconds plus the flight time from now. The
// flight depends on the angle, and the aim point on the flight, so both are refined together over
// four passes. Returns nothing if a needed part is missing, gravity does not pull down, or the
// target is too close, behind or out of reach.
std::optional<AutoPlayer::Aim> AutoPlayer::solve(Engine& e, const Controil& archer, const Target& target, float lead,
                                                 float factor) const {
  const engine::Transform* arm = archer.parent.get();
  const engine::Transform* ahead = archer.taget.get();
  const SceneObject* arrow = archer.arrchy.get();
  auto* physics = e.system<engine::PhysicsSystem>();
  if (!arm || !ahead || !arrow || !physics) return std::nullopt;
  const float g = -physics->gravity().y;
  // The arc formula divides by g, so it needs a downward pull.
  if (g <= 0) return std::nullopt;
  const float h = physics->fixedStep();
  const Vec2 pivot = xy(arm->position());
  const Vec2 line = xy(ahead->position()) - pivot;  // the shot line, at the arm's angle now
  const float lineAngle = angleOf(line);
  const Vec2 nock = xy(arrow->transform().position()) - pivot;
  float tip = 0;  // how far the contact part leads the arrow along its flight
  if (const SceneObject* contact = arrow->child(0))
    tip = glm::dot(xy(contact->transform().position()) - xy(arrow->transform().position()), glm::normalize(line));
  // The shot line's length is the speed at factor 1, and the draw multiplies it.
  const float speed = glm::length(line) * factor;

  Aim aim{lineAngle, factor, 0};
  for (int i = 0; i < 4; ++i) {
    // The arrow's starting point swings around the pivot with the arm, so it is worked out again
    // for each new angle.
    const Vec2 from = pivot + rotate(nock, aim.angle - lineAngle);
    const Vec2 dir = rotate(Vec2(1, 0), aim.angle);
    // The physics steps gravity before moving, which drops the arrow g·h·t/2 below the
    // smooth arc: aim that much higher.
    Vec2 to = target.at(lead + aim.flight) - dir * tip;
    to.y += g * h * aim.flight / 2;
    const float dx = to.x - from.x, dy = to.y - from.y;
    // Rejects targets behind or almost above the archer and keeps the division by g * dx away from
    // zero.
    if (dx < 0.5f) return std::nullopt;
    const float v2 = speed * speed;
    // With g 10, speed 20, dx 20 and dy 0, v2 is 400 and disc is 160000 - 40000 = 120000. Its root
    // is about 346.4, so the tangent is 53.6 / 200 = 0.268, an angle of 15 degrees and a flight of
    // about 1.04 s. Adding the root instead would give the high arc at 75 degrees.
    const float disc = v2 * v2 - g * (g * dx * dx + 2 * dy * v2);
    if (disc < 0) return std::nullopt;  // out of reach at this draw
    const float theta = std::atan((v2 - std::sqrt(disc)) / (g * dx));  // the flat arc
    aim.angle = theta * kDegrees;
    aim.flight = dx / (speed * std::cos(theta));
  }
  return aim;
}

// Picks the first target that can be reached, blurs the computed aim, converts it into a drag on
// the screen and queues that drag. Returns false with nothing queued if any stage fails, and play
// then tries again with new random values.
bool AutoPlayer::shoot(Engine& e, Controil& archer) {
  const SceneObject* arrow = archer.arrchy.get();
  const engine::Transform* arm = archer.parent.get();
  const engine::Transform* ahead = archer.taget.get();
  engine::Camera* camera = engine::Camera::main(e);
  if (!arrow || !arrow->parent() || !arm || !ahead || !camera) return false;  // nothing nocked yet

  const double now = e.time().time;
  // Drops marks whose arrival time has passed, which makes those targets available again.
  for (auto it = busyUntil_.begin(); it != busyUntil_.end();) it = it->second < now ? busyUntil_.erase(it) : ++it;

  // The draw: a better player pulls faster and fuller.
  const float dt = e.time().deltaTime > 0 ? e.time().deltaTime : 1.f / 60;
  // At 60 frames a second the draw takes 10 to 14 frames at skill 1 and 24 to 36 at skill 0. The
  // minimum of 2 keeps a real drag at low frame rates.
  const int drawFrames = std::max(2, static_cast<int>(std::lround((0.2f + 0.3f * (1 - skill_)) *
                                                                   random_.range(0.8f, 1.2f) / dt)));
  // The release is queued drawFrames + 1 frames ahead, and one more frame is added: 12 draw frames
  // at 60 a second give a lead of about 0.23 s.
  const float lead = static_cast<float>(drawFrames + 2) * dt;
  // Skill 1 gives the full 11; skill 0 gives something between 8 and 11.
  const float factor = 11.f - random_.range(0.f, 3.f * (1 - skill_));

  std::optional<Aim> aim;
  const Target* chosen = nullptr;
  const std::vector<Target> seen = targets(e, archer);
  for (const Target& t : seen) {
    // Targets that are busy or that solve rejects are passed over, so a less urgent one within
    // reach still gets the arrow.
    if (t.oneArrowAtATime && busyUntil_.count(t.id)) continue;
    if ((aim = solve(e, archer, t, lead, factor))) {
      chosen = &t;
      break;
    }
  }
  if (!aim) return false;
  // Busy until the arrow should have arrived, plus 0.2 s: a lead of 0.25 and a flight of 1 s give
  // 1.45 s from now.
  busyUntil_[chosen->id] = now + lead + aim->flight + 0.2;

  // The hand is never perfect: the angle and the draw length wander with the skill.
  const float angleError = (0.1f + 4.f * (1 - skill_)) * gauss();
  // The angle's spread is 0.1 degrees at skill 1 and 4.1 at skill 0; for the factor it is 0.3 and
  // 5.3 percent.
  const float factorError = 1 + (0.003f + 0.05f * (1 - skill_)) * gauss();
  const float shotAngle = aim->angle + angleError;
  const float shotFactor = std::clamp(aim->factor * factorError, 1.f, 11.f);

  // The arm turns by the change of the shot line's angle; the drag points away from the aim.
  const float lineAngle = angleOf(xy(ahead->position()) - xy(arm->position()));
  // The shot line need not be parallel to the arm, so the difference is applied and not the angle
  // itself: an arm at 350 with its line at 5 and a shot at 20 gives 365, wrapped to 5.
  const float armAngle = wrap180(arm->localEulerAngles().z + shotAngle - lineAngle);
  // Lets through arm angles up to about 87 degrees either side of straight ahead.
  if (std::cos(armAngle / kDegrees) <= 0.05f) return false;  // it cannot be drawn that way
  // A quarter of the factor, in world units: factor 8 needs a drag of 2. For the full draw, 2.8
  // lies slightly beyond the 2.75 that the division would give.
  const float length = shotFactor >= 11.f ? 2.8f : shotFactor / 4;
  const int w = e.screenWidth(), hgt = e.screenHeight();
  const Vec2 startPixel(w * random_.range(0.38f, 0.48f), hgt * random_.range(0.5f, 0.65f));
  const Vec3 start = camera->screenToWorld(startPixel);
  // Opposite to the arm: at 0 degrees the drag runs straight left. It is added in world space and
  // converted back to pixels, so its length does not depend on the screen size.
  const Vec2 drag = -rotate(Vec2(1, 0), armAngle) * length;
  const Vec2 endPixel = camera->worldToScreen(Vec3(start.x + drag.x, start.y + drag.y, 0));
  if (!Controil::inAimingArea(startPixel, w, hgt) || !Controil::inAimingArea(endPixel, w, hgt)) return false;
  auto* ui = e.system<engine::UISystem>();
  // A control under either end of the drag would be what the pointer meets, so no shot is made
  // from there.
  if (ui && (ui->hitTest(e, startPixel) || ui->hitTest(e, endPixel))) return false;

  press(frame_, InputEvent::Kind::Down, startPixel);
  // The press is on the current frame, the moves on the next drawFrames frames and the release on
  // the one after. k reaches 1 on the last move, so the arrow is let go exactly where the drag
  // stopped.
  for (int i = 1; i <= drawFrames; ++i) {
    const float k = static_cast<float>(i) / static_cast<float>(drawFrames);
    press(frame_ + static_cast<uint64_t>(i), InputEvent::Kind::Move, startPixel + (endPixel - startPixel) * k);
  }
  press(frame_ + static_cast<uint64_t>(drawFrames) + 1, InputEvent::Kind::Up, endPixel);
  return true;
}

}  // namespace game
