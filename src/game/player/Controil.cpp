/*
 * Turns pointer input into bow shots and handles the archer's death. Each frame aim moves a
 * world-space marker to the pointer, and a press, drag and release measured on that marker set the
 * arm's angle and the shot's speed. Shot then launches the nocked arrow, and GetNewArrchy nocks a
 * fresh one a moment later. updateGuide runs after aim and repeats the launch sums, so a change to
 * the speed formula must be made in both places. OnDie ends aiming by setting isdie, loosens the
 * body parts and banks the score.
 */
#include "game/player/Controil.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Loader.h"
#include "engine/anim/Animator.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/ui/UISystem.h"
#include "engine/store/PersistentStore.h"
#include "game/GameMath.h"
#include "game/Knockback.h"
#include "game/match/GameKeys.h"
#include "game/match/Uimanager.h"
#include "game/player/AimGuide.h"
#include "game/player/Arrow.h"
#include "game/sound/SoundManager.h"

namespace game {

using engine::Vec2;
using engine::Vec3;

namespace {

// A stored picture index outside the array shows picture 0; the store is left alone.
const engine::AssetRef<engine::Sprite>* pick(const std::vector<engine::AssetRef<engine::Sprite>>& sprites,
                                              int index, const char* key) {
  // An empty array gives null, which showSprite ignores, so the object keeps the picture it
  // already has. Otherwise the result points into the vector and is good only while that vector is
  // left unchanged.
  if (sprites.empty()) return nullptr;
  if (index < 0 || index >= static_cast<int>(sprites.size())) {
    engine::Log::warning(std::string("stored ") + key + " " + std::to_string(index) + " is outside the " +
                         std::to_string(sprites.size()) + " pictures; showing picture 0");
    index = 0;
  }
  return &sprites[static_cast<size_t>(index)];
}

void showSprite(engine::SceneObject* o, const engine::AssetRef<engine::Sprite>* sprite) {
  if (!o || !sprite) return;
  if (auto* r = o->getComponent<engine::SpriteRenderer>()) r->setSprite(*sprite);
}

}  // namespace

void Controil::start() {
  instance = this;
  // The marker is detached while keeping its world position, before the archer is moved below, so
  // it neither shifts with the archer nor follows it later.
  if (engine::Transform* marker = PointCheck.get()) marker->object().setParent(nullptr, true);
  if (Uimanager* ui = Uimanager::instance)
    if (engine::Transform* spot = ui->positionplayer.get()) object().transform().setPosition(spot->position());
  wearCosmetics();
}

void Controil::wearCosmetics() {
  auto& store = engine::PersistentStore::current();
  if (bladePlayerBool && bladeObject)
    showSprite(bladeObject.get(), pick(bladeSprite, store.get(keys::BladeSelected), keys::BladeSelected));
  if (!AllBody.empty())
    showSprite(AllBody[0].get(), pick(headSprite, store.get(keys::RibbonSelected), keys::RibbonSelected));
}

void Controil::onDestroy() {
  // Clears the singleton only if it still names this archer, since another one may have registered
  // itself in start before this one is destroyed.
  if (instance == this) instance = nullptr;
  // The pointer marker was detached at start; it goes with its archer.
  if (engine::Transform* marker = PointCheck.get()) engine().destroy(&marker->object());
  // The ragdoll's loose parts go with the archer, wherever they fell.
  for (const Object& part : AllBody)
    if (engine::SceneObject* o = part.get()) engine().destroy(o);
  if (engine::SceneObject* o = arrchy.get()) engine().destroy(o);
  if (engine::SceneObject* o = cung.get()) engine().destroy(o);
}

void Controil::OnDie() {
  // Makes death happen once: a second call would push the parts again and add the score to the
  // cash a second time.
  if (isdie) return;
  for (const Object& entry : AllBody) {
    engine::SceneObject* part = entry.get();
    if (!part) continue;
    if (auto* body = part->getComponent<engine::Rigidbody2D>()) body->setKinematic(false);
    // Each part is hung directly under the archer with its world pose kept, so that no loose part
    // is dragged along by another part that used to be its parent.
    part->setParent(&object(), true);
  }
  if (engine::SceneObject* main = playerMain.get())
    if (auto* body = main->getComponent<engine::Rigidbody2D>()) body->setKinematic(false);
  engine::SceneObject* arrow = arrchy.get();
  // The arrow must leave the bow's hierarchy before both get bodies of their own, or it would be
  // carried by the bow as that falls.
  if (arrow) arrow->setParent(nullptr, true);
  auto push = [&](engine::Rigidbody2D& body) {
    // Each call draws a fresh random push, with both force components between -focere and focere,
    // so bow and arrow part ways.
    pushAtRandomPoint(body, engine().random(), Vec2(-focere, focere), Vec2(-focere, focere), focereposition);
  };
  if (engine::SceneObject* bow = cung.get()) {
    engine::Rigidbody2D* body = engine::Rigidbody2D::ensureOn(*bow);
    body->continuousCollision = false;  // a ragdoll part, as the body's are
    if (auto* edge = bow->getComponent<engine::EdgeCollider2D>()) edge->setEnabled(true);
    push(*body);
  }
  if (arrow) {
    engine::Rigidbody2D* body = engine::Rigidbody2D::ensureOn(*arrow);
    body->setGravityScale(1);
    push(*body);
  }
  for (const Object& o : diePart)
    if (engine::SceneObject* hidden = o.get()) hidden->setActive(false);
  auto& store = engine::PersistentStore::current();
  Uimanager* ui = Uimanager::instance;
  // Without a Uimanager 0 is added and the stored cash keeps its value.
  store.set(keys::TotalCash, saturatedSum(store.get(keys::TotalCash), ui ? ui->score : 0));
  // Set before OnLost, so that anything it triggers already sees a dead archer and a nested OnDie
  // returns at once.
  isdie = true;
  if (ui) ui->OnLost();
}

void Controil::jumpBtn() {
  if (engine::SceneObject* main = playerMain.get())
    if (auto* animator = main->getComponent<engine::Animator>()) animator->SetBool(params::Jump, true);
  engine::Log::info("******");
  invoke("idle", 1, &Controil::idle);
}

void Controil::sitBtn() {
  if (engine::SceneObject* main = playerMain.get())
    if (auto* animator = main->getComponent<engine::Animator>()) animator->SetBool(params::Sit, true);
  invoke("idle", 1, &Controil::idle);
}

void Controil::idle() {
  if (auto* animator = object().getComponent<engine::Animator>()) {
    animator->SetBool(params::Jump, false);
    animator->SetBool(params::Sit, false);
  }
}

float Controil::AngleBetweenVector2(Vec2 vec1, Vec2 vec2) { return signedAngleTo(vec1, vec2); }

bool Controil::inAimingArea(Vec2 pixel, int width, int height) {
  // The sixth is cut with integer division: at a width of 1920 it is 320, so x from 0 up to but
  // not including 1600 counts. The top row, y equal to height, is included.
  return pixel.x >= 0 && pixel.x < static_cast<float>(width - width / 6) && pixel.y >= 0 &&
         pixel.y <= static_cast<float>(height);
}

void Controil::update() {
  // aim goes first, so the guide sees this frame's marker, arm angle and release instead of those
  // of the frame before.
  aim();
  updateGuide();
}

void Controil::updateGuide() {
  AimGuide* guide = AimGuide::instance;
  if (!guide) return;
  const Uimanager* ui = Uimanager::instance;
  // Checked before the hide conditions below, because the release has already cleared getdown and
  // the shot's own arc would otherwise never be drawn. The saved start and velocity are used since
  // the arrow itself is now in flight.
  if (shotFrame_ == engine().time().frameCount) {
    guide->show(shotFrom_, shotVelocity_);
    return;
  }
  engine::SceneObject* arrow = arrchy.get();
  engine::Transform* from = parent.get();
  engine::Transform* to = taget.get();
  engine::Transform* marker = PointCheck.get();
  if (!getdown || isdie || !ui || !ui->isPlay || !arrow || !from || !to || !marker) {
    guide->hide();
    return;
  }
  // What a release here would launch (the same sums as the release and Shot).
  const Vec2 here(marker->position().x, marker->position().y);
  // Four times the drag length, held between 1 and 11: a drag of 2 units gives 8, one of 0.1 gives
  // 1 instead of 0.4, and from 2.75 units on it stays at 11.
  const float s = std::clamp(4 * glm::distance(pointst, here), 1.f, 11.f);
  const Vec2 v(to->position().x - from->position().x, to->position().y - from->position().y);
  guide->show(arrow->transform().position(), v * s);
}

void Controil::aim() {
  Uimanager* ui = Uimanager::instance;
  if (!ui || !ui->isPlay) {
    // Forgetting the play state here makes the next playing frame count as the first again, so a
    // press held through a pause in play can take up the bow.
    playing_ = false;
    return;
  }
  // The first frame this archer plays: a press held since before takes the bow from here.
  const bool playBegins = !playing_;
  playing_ = true;
  engine::Engine& e = engine();
  const engine::Pointer& pointer = e.pointer();
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return;
  pos = camera->screenToWorld(pointer.position);
  // The marker is kept in the plane z = 0, and drags are measured in x and y only.
  pos.z = 0;
  engine::Transform* marker = PointCheck.get();
  if (marker) marker->setPosition(pos);
  // Comes after the marker is moved, so the marker goes on following the pointer when the archer
  // is dead, while nothing can be drawn or shot.
  if (isdie) return;
  if (!inAimingArea(pointer.position, e.screenWidth(), e.screenHeight())) {
    // A release out here shoots nothing, and the press it ends draws no more.
    if (pointer.releasedThisFrame) getdown = false;
    // Only a release cancels the draw. A press dragged out of the area and back while held keeps
    // getdown and its start point, and goes on aiming.
    return;
  }
  if (!marker) return;
  const Vec2 here(marker->position().x, marker->position().y);

  const engine::UISystem* uiSystem = e.system<engine::UISystem>();
  // True for one frame at most. The press must already be down, must not have begun this frame,
  // must not have drawn the bow yet, and must not have started over the UI, so holding a menu
  // button into play does not draw.
  const bool heldIntoPlay = playBegins && pointer.down && !pointer.pressedThisFrame && !getdown &&
                            !(uiSystem && uiSystem->pressOverUI());
  if (pointer.pressedThisFrame || heldIntoPlay) {
    pointst = here;
    getdown = true;
    if (engine::Transform* arm = parent.get())
      arm->setLocalEulerAngles(Vec3(0, 0, AngleBetweenVector2(pointst, pointst - Vec2(1, 0)) - 180));
  }
  // Only a press that drew the bow shoots: not one that began before play or
  // outside the aiming area.
  if (pointer.releasedThisFrame && getdown) {
    // Cleared before the drag branch below, so the arm keeps the angle of the last drag frame and
    // the shot leaves along the line the guide last showed.
    getdown = false;
    const float d = glm::distance(pointst, here);
    // Must be set before Shot, which multiplies the launch vector by it.
    speed = std::clamp(4 * d, 1.f, 11.f);
    Shot();
    // Jumps past the rest position of z = 0 to 0.3, and WaitResponce puts it back 0.1 s later,
    // which gives a short recoil.
    if (engine::Transform* draw = ob.get()) draw->setLocalPosition(Vec3(0, 0, 0.3f));
    invoke("WaitResponce", 0.1f, &Controil::WaitResponce);
  }
  // Only a pointer left of the press point turns the arm. Moved to the right of it, the arm keeps
  // its last angle, yet the drag length still counts towards the speed on release.
  if (getdown && here.x < pointst.x) {
    const float d = glm::distance(pointst, here);
    // The visible pull is far smaller than the drag: 3 units give 0.1, and the limit of 0.4 is
    // reached at 12 units, well after the speed has reached its own limit.
    const float draw = std::min(d / 30, 0.4f);
    if (engine::Transform* indicator = ob.get()) indicator->setLocalPosition(Vec3(0, 0, -draw));
    if (engine::Transform* arm = parent.get())
      arm->setLocalEulerAngles(Vec3(0, 0, AngleBetweenVector2(pointst, here) - 180));
  }
}

void Controil::Shot() {
  engine::Transform* from = parent.get();
  engine::Transform* to = taget.get();
  Vec2 v(0, 0);
  // The vector is not normalised, so the distance between the two transforms scales the launch as
  // well as its direction: 0.5 units apart at speed 8 gives 4 units a second. If either is gone,
  // the arrow starts at rest and only falls.
  if (from && to) v = Vec2(to->position().x - from->position().x, to->position().y - from->position().y);
  if (SoundManager* sounds = SoundManager::Instance) sounds->GetSoundArchiShoot();
  if (engine::SceneObject* arrow = arrchy.get()) {
    arrow->setActive(true);
    engine::Rigidbody2D* body = engine::Rigidbody2D::ensureOn(*arrow);
    body->setGravityScale(1);
    body->setVelocity(v * speed);
    // These three record the launch for updateGuide, which compares the frame number and so shows
    // this arc in the current frame only.
    shotFrame_ = engine().time().frameCount;
    shotFrom_ = arrow->transform().position();
    shotVelocity_ = v * speed;
    // Detached with its world pose kept, so that later turns of the arm do not swing the arrow in
    // flight.
    arrow->setParent(nullptr, true);
    if (auto* flight = arrow->getComponent<Arrow>()) flight->inshot = true;
  }
  invoke("GetNewArrchy", 0.1f, &Controil::GetNewArrchy);
}

void Controil::GetNewArrchy() {
  engine::SceneObject* arrow = engine::instantiate(arrchypreabfab);
  // If no arrow could be made, arrchy is left as it was.
  if (!arrow) return;
  arrchy = arrow;
  engine::Transform* holder = parenachy.get();
  // The world pose is not kept here: the arrow takes its place from the local position and angles
  // set next, which SetArChed took from the first arrow. Only z is fixed, at 0.385.
  arrow->setParent(holder ? &holder->object() : nullptr, false);
  arrow->transform().setLocalPosition(Vec3(position.x, position.y, 0.385f));
  arrow->transform().setLocalEulerAngles(rotay);
  arrow->setActive(true);
  if (auto* flight = arrow->getComponent<Arrow>()) flight->inshot = false;
}

void Controil::WaitResponce() {
  cancelInvoke("WaitResponce");
  if (engine::Transform* draw = ob.get()) draw->setLocalPosition(Vec3(0, 0, 0));
}

void Controil::SetArChed() {
  Listarrchy.push_back(arrchy);
  for (int i = 0; i < 20; ++i) Listarrchy.emplace_back(engine::instantiate(arrchypreabfab));
  // Starts at 1 to leave the first entry as it is. On a list that was empty before, that entry is
  // the nocked arrow and the 20 new ones behind it are switched off.
  for (size_t i = 1; i < Listarrchy.size(); ++i)
    if (auto* o = Listarrchy[i].get()) o->setActive(false);
  if (auto* first = arrchy.get()) {
    // Records the nocked pose that GetNewArrchy gives to each later arrow, so this has to run
    // while the first arrow still sits on the bow.
    rotay = first->transform().localEulerAngles();
    position = first->transform().localPosition();
  }
}

void Controil::describe(engine::TypeBuilder<Controil>& t) {
  t.field("taget", &Controil::taget)
      .field("parent", &Controil::parent)
      .field("parenachy", &Controil::parenachy)
      .field("arrchy", &Controil::arrchy)
      .field("arrchypreabfab", &Controil::arrchypreabfab)
      .field("speed", &Controil::speed)
      .field("playerMain", &Controil::playerMain)
      .field("bladePlayerBool", &Controil::bladePlayerBool)
      .field("headSprite", &Controil::headSprite)
      .field("bladeSprite", &Controil::bladeSprite)
      .field("bladeObject", &Controil::bladeObject)
      .field("diePart", &Controil::diePart)
      .field("Listarrchy", &Controil::Listarrchy)
      .field("AllBody", &Controil::AllBody)
      .field("cung", &Controil::cung)
      .field("isdie", &Controil::isdie)
      .field("checkDie", &Controil::checkDie).range(0, 1000000)
      .field("PointCheck", &Controil::PointCheck)
      .field("ob", &Controil::ob);
  t.state("rotay", &Controil::rotay)
      .state("position", &Controil::position)
      .state("focere", &Controil::focere)
      .state("focereposition", &Controil::focereposition)
      .state("pointst", &Controil::pointst)
      .state("getdown", &Controil::getdown)
      .state("pos", &Controil::pos);
  t.op("Shot", &Controil::Shot).op("SetArChed", &Controil::SetArChed).op("OnDie", &Controil::OnDie);
  t.op("jumpBtn", &Controil::jumpBtn).op("sitBtn", &Controil::sitBtn).op("idle", &Controil::idle);
}

}  // namespace game
