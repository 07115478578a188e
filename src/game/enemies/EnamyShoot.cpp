/*
 * Runs an enemy archer as a chain of timed calls: EnbleShot aims and starts the draw, Shot
 * releases a second later, GetArchy nocks a copy of the template and schedules EnbleShot again 2 s
 * after that. update only animates the draw while GetShot is set. Aim and draw speed come from the
 * BallLauncher on the arrow held in archy, which GetArchy replaces after a shot. OnDie sets isdie,
 * which ends the chain at its next call, and starts a second chain in which OndesTroid reschedules
 * itself through the corpse's stages.
 */
#include "game/enemies/EnamyShoot.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/data/Loader.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/GameMath.h"
#include "game/Knockback.h"
#include "game/enemies/BallLauncher.h"
#include "game/enemies/ManagerEnamy.h"
#include "game/items/Manageritem.h"
#include "game/match/Uimanager.h"
#include "game/player/Controil.h"
#include "game/player/Canhcung.h"
#include "game/sound/SoundManager.h"

namespace game {

using engine::Vec2;
using engine::Vec3;

namespace {

// The nocked arrow points along the bow arm's -x, towards the player.
const Vec3 kNockedTurn(0, -90, 0);

// Moves `t` by `distance` along one of its own axes.
void moveAlongOwnAxis(engine::Transform& t, Vec3 axis, float distance) {
  // The local rotation turns the axis into the parent's space, where localPosition is measured, so
  // the move follows the object's own facing.
  t.setLocalPosition(t.localPosition() + t.localRotation() * (axis * distance));
}

}  // namespace

void EnamyShoot::start() {
  engine::Random& random = engine().random();
  if (engine::SceneObject* s = shield.get()) s->setActive(false);
  invoke("EnbleShot", random.range(1.f, 3.f), &EnamyShoot::EnbleShot);
  if (engine::SceneObject* arrow = archy.get()) {
    // The rest pose is read before any draw has moved the arrow, because GetArchy puts each new
    // arrow at positionlast.
    positionlast = arrow->transform().localPosition();
    rotaylast = arrow->transform().localEulerAngles();
  }
  invoke("ShowArchy", 0.1f, &EnamyShoot::ShowArchy);
  // An archer that is already dead when it starts (one held back a while and
  // shot meanwhile) carries nothing.
  if (random.range(0, 6) == 1 && !isdie) {
    haveitem = true;
    if (auto* animator = object().getComponent<engine::Animator>()) animator->setEnabled(true);
  }
}

void EnamyShoot::update() {
  if (!GetShot) return;
  const float dt = engine().time().deltaTime;
  const float step = recoveryRate * dt;
  // Within one step of the aim the angle snaps to it, so the arm neither overshoots nor trembles
  // around it. With a step of 2, an arm at 9 heading for 10 lands on 10, not 11.
  if (std::fabs(maxStrength - currStrength) <= step)
    currStrength = maxStrength;
  else
    currStrength += maxStrength > currStrength ? step : -step;
  if (engine::SceneObject* arm = parent.get()) arm->transform().setLocalEulerAngles(Vec3(0, 0, currStrength));
  // The arrow's own z lies along the arm's -x under kNockedTurn, so its negative distance draws it
  // back towards +x, by as much as the pull point moves. A shot of size 35 gives 35 / 50 = 0.7
  // units over the one-second draw.
  if (engine::Transform* pull = tagetkeocung.get()) moveAlongOwnAxis(*pull, Vec3(1, 0, 0), speedmoveachy / 50 * dt);
  if (engine::SceneObject* arrow = archy.get())
    moveAlongOwnAxis(arrow->transform(), Vec3(0, 0, 1), speedmoveachy / -50 * dt);
}

float EnamyShoot::AngleBetweenVector2(Vec2 vec1, Vec2 vec2) { return signedAngleTo(vec1, vec2); }

engine::Routine EnamyShoot::Delay() {
  co_await engine::wait(1);
  GetShot = false;
}

void EnamyShoot::EnbleShot() {
  if (isdie) return;
  // Nobody is left to shoot at once the player's archer has fallen: the archer
  // holds its aim until a new archer stands there (a replay clears the field).
  if (const Controil* player = Controil::instance; player && player->isdie) {
    invoke("EnbleShot", 3, &EnamyShoot::EnbleShot);
    return;
  }
  GetShot = true;
  startRoutine(Delay());
  engine::SceneObject* arrow = archy.get();
  if (arrow) {
    arrow->setActive(true);
    arrow->transform().setLocalEulerAngles(kNockedTurn);
    if (auto* launcher = arrow->getComponent<BallLauncher>()) {
      // GetArchy leaves the launcher of a nocked copy off, so it is switched on here before it is
      // asked for an aim.
      launcher->setEnabled(true);
      if (engine::SceneObject* contact = arrow->child(0))
        if (auto* box = contact->getComponent<engine::BoxCollider2D>()) box->setEnabled(true);
      // GetPosition has to run before GetData: it draws the shot whose size GetData then reports
      // as the draw speed.
      posttionlockat = launcher->GetPosition();
      const Vec3 pivot = parent ? parent->transform().position() : object().transform().position();
      // The arrow points along the arm's -x, so half a turn is taken off the direction to the aim
      // point: a direction of 170 degrees gives an arm angle of -10.
      maxStrength = AngleBetweenVector2(Vec2(pivot.x, pivot.y), posttionlockat) - 180;
      speedmoveachy = launcher->GetData();
    }
  }
  invoke("Shot", 1, &EnamyShoot::Shot);
}

void EnamyShoot::Shot() {
  if (isdie) return;
  if (SoundManager* sounds = SoundManager::Instance) sounds->GetSoundArchiShoot();
  if (engine::SceneObject* arrow = archy.get())
    if (auto* launcher = arrow->getComponent<BallLauncher>()) {
      launcher->setEnabled(true);
      launcher->Launch();
    }
  // The draw has shifted the pull point, so it goes back to its rest position for the next one.
  if (engine::Transform* pull = tagetkeocung.get()) pull->setLocalPosition(Vec3(0.235f, 0.026f, 0));
  invoke("GetArchy", 0, &EnamyShoot::GetArchy);
}

void EnamyShoot::GetArchy() {
  if (isdie) return;
  engine::SceneObject* copy = engine::instantiate(preab);
  if (copy) {
    if (auto* body = copy->getComponent<engine::Rigidbody2D>()) {
      body->setGravityScale(0);
      body->setVelocity(Vec2(0, 0));
    }
    copy->setParent(parent.get(), true);
    copy->transform().setLocalPosition(positionlast);
    copy->transform().setLocalEulerAngles(kNockedTurn);
    if (auto* launcher = copy->getComponent<BallLauncher>()) {
      // Off until EnbleShot, so the waiting arrow's launcher does not update while it is nocked.
      launcher->setEnabled(false);
      launcher->inshow = false;
    }
    copy->setActive(true);
    archy = copy;
  }
  invoke("EnbleShot", 2, &EnamyShoot::EnbleShot);
}

void EnamyShoot::ShowArchy() {
  if (engine::SceneObject* o = showarchy.get())
    if (auto* string = o->getComponent<Canhcung>()) string->setEnabled(true);
}

// Switches the shield on, in spite of the name, and has onShield switch it off again 3 s later.
void EnamyShoot::offShield() {
  if (engine::SceneObject* s = shield.get()) s->setActive(true);
  invoke("onShield", 3, &EnamyShoot::onShield);
}

void EnamyShoot::onShield() {
  if (engine::SceneObject* s = shield.get()) s->setActive(false);
}

void EnamyShoot::OnDie() {
  // addScore doubles as the guard against a second death: it is cleared below before the score is
  // counted, so a repeated call returns here.
  if (!addScore) return;
  if (haveitem) {
    if (Manageritem* items = Manageritem::instance) {
      const Vec3 at = object().transform().position();
      items->ShowItemKillAll(Vec2(at.x, at.y));
    }
    haveitem = false;
    if (auto* animator = object().getComponent<engine::Animator>()) animator->setEnabled(false);
    if (engine::SceneObject* marker = object().findChild("Canvas")) marker->setActive(false);
  }
  addScore = false;
  if (Uimanager* ui = Uimanager::instance) ui->UpdateScore();
  for (const Object& entry : AllBody) {
    engine::SceneObject* part = entry.get();
    if (!part) continue;
    if (auto* joint = part->getComponent<engine::HingeJoint2D>()) joint->setEnabled(true);
    if (auto* body = part->getComponent<engine::Rigidbody2D>()) body->setKinematic(false);
    part->setParent(&object(), true);
  }
  // The nocked arrow leaves the arm so that it can fall by itself; its gravity, set to 0 in
  // GetArchy, is restored below.
  if (engine::SceneObject* arrow = archy.get()) arrow->setParent(nullptr, true);
  engine::Random& random = engine().random();
  if (engine::SceneObject* bow = cung.get()) {
    engine::Rigidbody2D* body = engine::Rigidbody2D::ensureOn(*bow);
    body->continuousCollision = false;  // a ragdoll part, as the body's are
    if (auto* edge = bow->getComponent<engine::EdgeCollider2D>()) edge->setEnabled(true);
    pushAtRandomPoint(*body, random, Vec2(-focere, focere), Vec2(10, focere), focereposition);  // always upward
  }
  if (engine::SceneObject* arrow = archy.get()) {
    engine::Rigidbody2D* body = engine::Rigidbody2D::ensureOn(*arrow);
    body->setGravityScale(1);
    pushAtRandomPoint(*body, random, Vec2(-focere, focere), Vec2(-focere, focere), focereposition);
  }
  isdie = true;
  // The corpse's stages come 3.2, 7.2 and 12.2 s after death.
  invoke("OndesTroid", 3.2f, &EnamyShoot::OndesTroid);
  if (ManagerEnamy* spawner = ManagerEnamy::instance) spawner->releasePoint(instantiatePositon, object());
  invoke("DesTroiGroud", 1, &EnamyShoot::DesTroiGroud);
}

void EnamyShoot::DesTroiGroud() {
  engine::SceneObject* ground = groud.get();
  if (!ground) return;
  engine::Rigidbody2D::ensureOn(*ground);
  // It drops through whatever is below, as the corpse's parts do at their
  // stage: a piece that landed could be knocked into a neighbour's aim, or
  // pushed up by the next archer's own piece on the same point.
  if (auto* box = ground->getComponent<engine::Collider2D>()) box->setTrigger(true);
  const float tilt = static_cast<float>(engine().random().range(-10, 10));
  engine::Transform& t = ground->transform();
  t.setLocalRotation(t.localRotation() * engine::eulerToQuat(Vec3(0, 0, tilt)));
}

void EnamyShoot::OndesTroid() {
  ++diecheckdestrid;
  if (diecheckdestrid == 1) {
    for (const Object& entry : AllBody)
      if (engine::SceneObject* part = entry.get())
        if (auto* joint = part->getComponent<engine::HingeJoint2D>()) joint->setEnabled(false);
    if (checkdie >= 4)
      for (const Object& effect : hpEffct)
        if (engine::SceneObject* o = effect.get()) o->setActive(true);
    // Stage 2 clears only what AllBody lists, so the bow and the last arrow join it now, after the
    // joint loop.
    AllBody.push_back(cung);
    if (engine::SceneObject* arrow = archy.get()) {
      AllBody.push_back(archy);
      arrow->setParent(nullptr, true);
    }
    invoke("OndesTroid", 4, &EnamyShoot::OndesTroid);
  } else if (diecheckdestrid == 2) {
    for (const Object& entry : AllBody) {
      engine::SceneObject* part = entry.get();
      // Parts without a collider get no timer. A part that draws 3 s turns into a trigger 3 s
      // after this and goes 1 s later, still ahead of the archer's own removal at 5 s.
      if (part && part->getComponent<engine::Collider2D>())
        startRoutine(DelayDestroid(entry, static_cast<float>(engine().random().range(0, 4))));
    }
    invoke("OndesTroid", 5, &EnamyShoot::OndesTroid);
  } else if (diecheckdestrid == 3) {
    engine().destroy(&object());
  }
}

// The handle is taken by value because the routine outlives the loop that starts it, and it is
// resolved again after each wait since the part may have gone meanwhile.
engine::Routine EnamyShoot::DelayDestroid(Object objeck, float time) {
  co_await engine::wait(time);
  if (engine::SceneObject* o = objeck.get())
    if (auto* collider = o->getComponent<engine::Collider2D>()) collider->setTrigger(true);
  co_await engine::wait(1);
  if (engine::SceneObject* o = objeck.get()) engine().destroy(o);
}

void EnamyShoot::RandumPosition() {
  // An archer in mid-draw keeps its place, because maxStrength was worked out from where its arm
  // was when the aim was taken.
  if (GetShot) return;
  engine::Random& random = engine().random();
  const float x = static_cast<float>(random.range(6, 16));
  const float y = random.range(2.5f, 7.f);
  engine::Transform& t = object().transform();
  t.setPosition(Vec3(x, y, t.position().z));
}

void EnamyShoot::describe(engine::TypeBuilder<EnamyShoot>& t) {
  t.field("shield", &EnamyShoot::shield)
      .field("archy", &EnamyShoot::archy)
      .field("preab", &EnamyShoot::preab)
      .field("parent", &EnamyShoot::parent)
      .field("groud", &EnamyShoot::groud)
      .field("listachy", &EnamyShoot::listachy)
      .field("GetShot", &EnamyShoot::GetShot)
      .field("tagetkeocung", &EnamyShoot::tagetkeocung)
      .field("cung", &EnamyShoot::cung)
      .field("AllBody", &EnamyShoot::AllBody)
      .field("hpEffct", &EnamyShoot::hpEffct)
      .field("instantiatePositon", &EnamyShoot::instantiatePositon)
      .field("haveitem", &EnamyShoot::haveitem)
      .field("showarchy", &EnamyShoot::showarchy)
      .field("isdie", &EnamyShoot::isdie)
      .field("checkdie", &EnamyShoot::checkdie).range(0, 1000000)
      .field("currStrength", &EnamyShoot::currStrength)
      .field("maxStrength", &EnamyShoot::maxStrength)
      .field("recoveryRate", &EnamyShoot::recoveryRate);
  t.state("posttionlockat", &EnamyShoot::posttionlockat)
      .state("backtaget", &EnamyShoot::backtaget)
      .state("positionlast", &EnamyShoot::positionlast)
      .state("rotaylast", &EnamyShoot::rotaylast)
      .state("focere", &EnamyShoot::focere)
      .state("focereposition", &EnamyShoot::focereposition)
      .state("addScore", &EnamyShoot::addScore)
      .state("diecheckdestrid", &EnamyShoot::diecheckdestrid)
      .state("index", &EnamyShoot::index)
      .state("speedmoveachy", &EnamyShoot::speedmoveachy);
  t.op("offShield", &EnamyShoot::offShield).op("onShield", &EnamyShoot::onShield);
  t.op("OnDie", &EnamyShoot::OnDie).op("OndesTroid", &EnamyShoot::OndesTroid);
  // No method of the class calls RandumPosition; being private, it is reached through this
  // registration.
  t.op("RandumPosition", &EnamyShoot::RandumPosition);
}

}  // namespace game
