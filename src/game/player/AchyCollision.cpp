/*
 * Decides what a player arrow does to whatever its contact part touches. This component sits on
 * that part, while the Rigidbody2D and the Arrow component are looked up on its parent, the
 * arrow's root. onTriggerEnter2D sorts contacts by tag: walls, shields, runners and enemy parts
 * end the flight and schedule the root's removal, while pickups leave the arrow flying.
 */
#include "game/player/AchyCollision.h"

#include "engine/core/Engine.h"
#include "engine/data/Loader.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "game/enemies/EnamyShoot.h"
#include "game/enemies/Enmayrun.h"
#include "game/items/FlyflowSin.h"
#include "game/items/Manageritem.h"
#include "game/Knockback.h"
#include "game/match/GameKeys.h"
#include "game/player/Arrow.h"
#include "game/sound/SoundManager.h"

namespace game {

using engine::SceneObject;
using engine::Vec2;

// Kept from the start because hitRunner moves this part under the runner, after which its own
// parent is no longer the arrow.
void AchyCollision::start() { parent = object().parent(); }

void AchyCollision::endFlight(SceneObject& arrowRoot) {
  // Arrow::update turns the arrow only while inshot is set, so this freezes its angle.
  if (auto* flight = arrowRoot.getComponent<Arrow>()) flight->inshot = false;
}

void AchyCollision::knock(SceneObject& part, const engine::Rigidbody2D& body) {
  // The velocity is handed over by value, so the throw keeps the arrow's speed after the body is
  // stopped and removed.
  startRoutine(GetAchy(engine::Handle<SceneObject>(&part), body.velocity()));
}

void AchyCollision::onTriggerEnter2D(engine::Collider2D& other) {
  SceneObject* arrowRoot = parent.get();
  if (!arrowRoot) return;
  SceneObject& struck = other.object();
  auto* body = arrowRoot->getComponent<engine::Rigidbody2D>();

  if (struck.compareTag(tags::enamybody) && body) hitEnemyPart(struck, *arrowRoot, *body);

  if (struck.compareTag(tags::tuong)) {
    if (SoundManager* sounds = SoundManager::Instance) sounds->GetSoundWall();
    endFlight(*arrowRoot);
    if (body) {
      body->setGravityScale(0);
      body->setVelocity(Vec2(0, 0));
      arrowRoot->removeComponent(body);
    }
    invoke("DestroiArchy", 3, &AchyCollision::DestroiArchy);
  }

  // Unlike at a wall the body stays, so the arrow goes on moving under physics and only stops
  // turning.
  if (struck.compareTag(tags::Shield)) {
    endFlight(*arrowRoot);
    invoke("DestroiArchy", 3, &AchyCollision::DestroiArchy);
  }
  if (struck.compareTag(tags::enamurun)) hitRunner(struck, *arrowRoot, body);

  // Pickups: the arrow flies on.
  auto pickupOf = [](SceneObject& o) {
    // The component may sit on the struck part itself or on the root of its hierarchy.
    auto* flight = o.getComponent<FlyflowSin>();
    return flight ? flight : o.root()->getComponent<FlyflowSin>();
  };
  if (struck.compareTag(tags::hp))
    if (FlyflowSin* pickup = pickupOf(struck)) pickup->OnEnablePaticcal();
  if (struck.compareTag(tags::dieall)) {
    if (FlyflowSin* pickup = pickupOf(struck)) pickup->OnDestroyOb();
    if (Manageritem* items = Manageritem::instance) items->startVolley();
  }
}

void AchyCollision::hitRunner(SceneObject& part, SceneObject& arrowRoot, engine::Rigidbody2D* body) {
  if (SoundManager* sounds = SoundManager::Instance) sounds->GetSoundHit();
  endFlight(arrowRoot);
  if (auto* box = object().getComponent<engine::BoxCollider2D>()) box->setEnabled(false);
  if (body) {
    body->setGravityScale(0);
    arrowRoot.removeComponent(body);
    if (Enmayrun* runner = part.root()->getComponent<Enmayrun>()) {
      // An arrow with dieAll counts 6, a hit on the part named by names::dead 2 and any other 1.
      // If hPmax were 3, one hit of 2 and one of 1 would reach it and call Ondie.
      runner->checkdie += dieAll ? 6 : (part.name() == names::dead ? 2 : 1);
      if (runner->checkdie >= runner->hPmax) runner->Ondie();
    }
  }
  // The contact part and its marker go with the runner; the root stays where it
  // struck and goes 3 s later, whatever becomes of the runner meanwhile (a
  // removal scheduled here would go with the contact part).
  object().setParent(&part, true);
  if (SceneObject* marker = object().child(0)) marker->setActive(true);
  engine().destroy(&arrowRoot, 3);
}

void AchyCollision::hitEnemyPart(SceneObject& part, SceneObject& arrowRoot, engine::Rigidbody2D& body) {
  endFlight(arrowRoot);
  body.setGravityScale(0);
  // Here the whole arrow is attached to the struck part, whereas hitRunner moves only the contact
  // part.
  arrowRoot.setParent(&part, true);

  EnamyShoot* archer = part.root()->getComponent<EnamyShoot>();
  const bool apart = part.name() == names::CH;
  if (archer && !apart)
    if (SceneObject* marker = object().child(0)) marker->setActive(true);
  if (archer) {
    if (!archer->isdie)
      if (SoundManager* sounds = SoundManager::Instance) sounds->GetSoundHit();
    if (dieAll) {
      archer->checkdie += 2;
      archer->OnDie();
    } else {
      archer->checkdie += 1;
    }
    // Ordinary hits on a fresh archer: the first brings checkdie to 1 and does nothing here, the
    // second to 2 with a throw and OnDie, the third to 3 with a throw only, the fourth to 4 with a
    // throw and OndesTroid.
    if (archer->checkdie >= 2) {
      knock(part, body);
      if (archer->checkdie == 2) archer->OnDie();
    }
    if (archer->checkdie == 4) archer->OndesTroid();
    // A hit on this part calls OnDie at once, even with checkdie at 1, and leaves a headShotImg
    // mark for 2 s.
    if (part.name() == "H" && archer->checkdie <= 3) {
      archer->OnDie();
      knock(part, body);
      const engine::Transform& at = object().transform();
      if (SceneObject* mark = engine::instantiate(headShotImg, at.position(), at.rotation()))
        engine().destroy(mark, 2);
    }
  } else if (!apart) {
    knock(part, body);
  }
  // The part named CH is thrown on any hit, whatever the count and even without an EnamyShoot on
  // its root.
  if (apart) knock(part, body);

  // Must come after the calls to knock, which read the body's velocity.
  body.setVelocity(Vec2(0, 0));
  arrowRoot.removeComponent(&body);
  if (auto* box = object().getComponent<engine::BoxCollider2D>()) box->setEnabled(false);
  invoke("DestroiArchy", 3, &AchyCollision::DestroiArchy);
}

engine::Routine AchyCollision::GetAchy(engine::Handle<SceneObject> ob, Vec2 vt) { return knockBack(ob, vt); }

void AchyCollision::DestroiArchy() {
  // The handle yields nothing if the root is already gone, so a late or repeated call does no
  // harm.
  if (SceneObject* arrowRoot = parent.get()) engine().destroy(arrowRoot);
}

void AchyCollision::describe(engine::TypeBuilder<AchyCollision>& t) {
  t.field("dieAll", &AchyCollision::dieAll).field("headShotImg", &AchyCollision::headShotImg);
  t.state("rb", &AchyCollision::rb).state("parent", &AchyCollision::parent);
  t.op("DestroiArchy", &AchyCollision::DestroiArchy);
}

}  // namespace game
