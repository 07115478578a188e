/*
 * Decides what happens when the contact part of an enemy arrow touches something; the arrow as a
 * whole is this object's parent, which start must have stored first. Hitting a part of the player
 * costs health, may knock that part back and fixes the arrow to it, while hitting a wall leaves
 * the arrow stuck and reports it to the spawner. Either way the launcher is switched off, the
 * rigid body and the contact box are taken out of use, and DesTroid follows after 5 s.
 */
#include "game/enemies/AcheyControillEnamy.h"

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "game/enemies/BallLauncher.h"
#include "game/enemies/ManagerEnamy.h"
#include "game/items/Manageritem.h"
#include "game/Knockback.h"
#include "game/match/GameKeys.h"
#include "game/match/Uimanager.h"
#include "game/player/Controil.h"
#include "game/sound/SoundManager.h"

namespace game {

using engine::SceneObject;
using engine::Vec2;

void AcheyControillEnamy::start() { parent = object().parent(); }

void AcheyControillEnamy::stopLauncher(SceneObject& arrowRoot) {
  if (auto* launcher = arrowRoot.getComponent<BallLauncher>()) launcher->setEnabled(false);
}

void AcheyControillEnamy::onTriggerEnter2D(engine::Collider2D& other) {
  SceneObject* arrowRoot = parent.get();
  if (!arrowRoot) return;
  SceneObject& struck = other.object();
  auto* body = arrowRoot->getComponent<engine::Rigidbody2D>();

  // Damage needs the arrow's rigid body, which either kind of hit removes.
  if (struck.compareTag(tags::playerbody) && body) hitPlayerPart(struck, *arrowRoot, *body);

  if (struck.compareTag(tags::tuong)) {
    if (SoundManager* sounds = SoundManager::Instance) sounds->GetSoundWall();
    stopLauncher(*arrowRoot);
    invoke("DesTroid", 5, &AcheyControillEnamy::DesTroid);
    if (body) {
      body->setVelocity(Vec2(0, 0));
      arrowRoot->removeComponent(body);
    }
    if (auto* box = object().getComponent<engine::BoxCollider2D>()) box->setEnabled(false);
    if (ManagerEnamy* spawner = ManagerEnamy::instance) spawner->arrowStuck(*arrowRoot);
  }
}

void AcheyControillEnamy::hitPlayerPart(SceneObject& part, SceneObject& arrowRoot, engine::Rigidbody2D& body) {
  if (SoundManager* sounds = SoundManager::Instance) sounds->GetSoundHit();
  stopLauncher(arrowRoot);
  body.setGravityScale(0);
  if (SceneObject* marker = object().child(0)) marker->setActive(true);
  arrowRoot.setParent(&part, true);

  // Reads the velocity at the moment it is called, so it has to run before the body is stopped
  // further down.
  auto knock = [&] { startRoutine(GetAchy(engine::Handle<SceneObject>(&part), body.velocity())); };
  Uimanager* ui = Uimanager::instance;
  auto bar = [&](int change) {
    if (ui) ui->startBarChange(change);
  };
  if (Controil* archer = part.root()->getComponent<Controil>()) {
    // A hit on the body costs 50. A head hit takes this 50 and then 100 more, so 100 falls to -50,
    // and OnDie is called whatever health was left.
    archer->checkDie -= 50;
    bar(-50);
    if (archer->checkDie <= 0) {
      archer->OnDie();
      knock();
    }
    if (part.name() == names::Head) {
      archer->checkDie -= 100;
      bar(-100);
      archer->OnDie();
      knock();
    }
  } else if (part.name() != names::CH) {
    // The struck part's root has no Controil, so no health is taken and the part is just pushed.
    knock();
  }
  body.setVelocity(Vec2(0, 0));
  arrowRoot.removeComponent(&body);
  if (auto* box = object().getComponent<engine::BoxCollider2D>()) box->setEnabled(false);
  invoke("DesTroid", 5, &AcheyControillEnamy::DesTroid);
  if (Manageritem* items = Manageritem::instance) {
    const engine::Vec3 at = object().transform().position();
    items->CheckHp(Vec2(at.x, at.y));
  }
}

engine::Routine AcheyControillEnamy::GetAchy(engine::Handle<SceneObject> ob, Vec2 vt) { return knockBack(ob, vt); }

// Switches off the contact object, not the arrow root above it.
void AcheyControillEnamy::DesTroid() { object().setActive(false); }

void AcheyControillEnamy::describe(engine::TypeBuilder<AcheyControillEnamy>& t) {
  t.state("rb", &AcheyControillEnamy::rb).state("parent", &AcheyControillEnamy::parent);
}

}  // namespace game
