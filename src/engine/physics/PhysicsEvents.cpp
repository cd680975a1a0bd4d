// Contacts and trigger overlaps that began in a step, and their callbacks.

#include "engine/physics/PhysicsImpl.h"
#include "engine/core/EngineKeyMaker.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Script.h"
#include "platform/physics/Collision.h"

namespace s3d {

// The colliders an actor stands for and its side of an event.
Collider* PhysicsWorld::Impl::colliderOf(const Actor& actor, int child) {
  if (actor.body) {
    const auto& solids = actor.body->solids;
    if (solids.empty()) return nullptr;
    const auto index = static_cast<std::size_t>(child);
    return child >= 0 && index < solids.size() ? solids[index]->component : solids[0]->component;
  }
  return actor.collider ? actor.collider->component : nullptr;
}

bool PhysicsWorld::Impl::sideOf(const Actor& actor, int child, PhysicsEvent::Side& side) {
  Collider* collider = colliderOf(actor, child);
  if (!collider) return false;
  side.collider = collider->handle();
  BodyEntry* body = bodyOf(actor);
  if (body && body->component) {
    side.body = body->component->handle();
    side.velocity = toVec3(body->velocityBeforeStep);
  }
  return true;
}

namespace {

// In the order of their pairs, equal pairs in manifold order. A step has a
// handful of manifolds: sorting them by insertion takes no memory, where
// std::stable_sort asks the heap for a buffer at every step.
void sortByPair(std::vector<PairContact>& touches) {
  constexpr std::size_t kFewTouches = 32;
  const auto before = [](const PairContact& x, const PairContact& y) { return x.key < y.key; };
  if (touches.size() > kFewTouches) {
    std::stable_sort(touches.begin(), touches.end(), before);
    return;
  }
  for (std::size_t i = 1; i < touches.size(); ++i) {
    for (std::size_t j = i; j > 0 && before(touches[j], touches[j - 1]); --j) std::swap(touches[j], touches[j - 1]);
  }
}

}  // namespace

// The pairs that touch after this step; those that did not before are
// the events. A trigger overlap begins only once the shapes really
// overlap and lasts while Bullet keeps contact points for the pair, so
// that a body grazing the trigger's edge does not enter and leave.
void PhysicsWorld::Impl::collectEvents(std::vector<PhysicsEvent>& events) {
  events.clear();
  touches.clear();
  const int manifolds = dispatcher->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const int count = m->getNumContacts();
    if (count == 0 || world->isPredictive(m)) continue;
    const Actor* actor0 = actorOf(m->getBody0());
    const Actor* actor1 = actorOf(m->getBody1());
    if (!actor0 || !actor1) continue;
    const btManifoldPoint& first = m->getContactPoint(0);
    const bool swap = actor0->id > actor1->id;
    PairContact& pair = touches.emplace_back();
    pair.key = swap ? PairKey{actor1->id, actor0->id} : PairKey{actor0->id, actor1->id};
    pair.a = swap ? actor1 : actor0;
    pair.b = swap ? actor0 : actor1;
    pair.childA = swap ? first.m_index1 : first.m_index0;
    pair.childB = swap ? first.m_index0 : first.m_index1;
    pair.contacts = count;
    pair.deepest = first.getDistance();
    for (int p = 1; p < count; ++p) pair.deepest = std::min(pair.deepest, m->getContactPoint(p).getDistance());
    pair.point = toVec3((first.getPositionWorldOnA() + first.getPositionWorldOnB()) * 0.5f);
    // Bullet's normal points from body 1 toward body 0.
    pair.normal = toVec3(swap ? -first.m_normalWorldOnB : first.m_normalWorldOnB);
  }
  // One entry per pair of actors (a compound body touches through several
  // manifolds), the first manifold's point standing for the pair.
  sortByPair(touches);
  nextTouching.clear();
  for (std::size_t i = 0; i < touches.size();) {
    PairContact pair = touches[i];
    for (++i; i < touches.size() && touches[i].key == pair.key; ++i) {
      pair.contacts += touches[i].contacts;
      pair.deepest = std::min(pair.deepest, touches[i].deepest);
    }
    const bool trigger = isTriggerActor(*pair.a) || isTriggerActor(*pair.b);
    const bool before = std::binary_search(touching.begin(), touching.end(), pair.key);
    if (trigger && !before && pair.deepest > 0) continue;
    nextTouching.push_back(pair.key);
    if (before) continue;
    PhysicsEvent event;
    event.trigger = trigger;
    event.point = pair.point;
    event.normal = pair.normal;
    event.contacts = pair.contacts;
    if (sideOf(*pair.a, pair.childA, event.sides[0]) && sideOf(*pair.b, pair.childB, event.sides[1])) {
      events.push_back(event);
    }
  }
  touching.swap(nextTouching);
}

void PhysicsWorld::dispatch(const std::vector<PhysicsEvent>& events) {
  std::vector<GameObject*> receivers;
  for (const PhysicsEvent& event : events) {
    for (int self = 0; self < 2; ++self) {
      const PhysicsEvent::Side& mine = event.sides[self];
      const PhysicsEvent::Side& theirs = event.sides[1 - self];
      auto* myCollider = dynamic_cast<Collider*>(resolve(mine.collider));
      auto* otherCollider = dynamic_cast<Collider*>(resolve(theirs.collider));
      if (!myCollider || !otherCollider) continue;
      auto* myBody = dynamic_cast<Rigidbody*>(resolve(mine.body));
      auto* otherBody = dynamic_cast<Rigidbody*>(resolve(theirs.body));
      receivers.clear();
      receivers.push_back(&myCollider->gameObject());
      if (myBody && &myBody->gameObject() != &myCollider->gameObject()) receivers.push_back(&myBody->gameObject());
      Collision collision;
      if (!event.trigger) {
        collision.gameObject = otherBody ? &otherBody->gameObject() : &otherCollider->gameObject();
        collision.collider = otherCollider;
        collision.rigidbody = otherBody;
        collision.point = event.point;
        collision.normal = self == 0 ? event.normal : -event.normal;
        collision.relativeVelocity = mine.velocity - theirs.velocity;
        collision.contactCount = event.contacts;
      }
      for (GameObject* receiver : receivers) {
        for (Script* script : receiver->getComponents<Script>()) {
          // Each call may deactivate or destroy what the next would reach.
          if (receiver->isPendingDestroy() || !script->isActiveAndEnabled()) continue;
          if (event.trigger) {
            if (resolve(theirs.collider)) script->runOnTriggerEnter(kEngineKey, *otherCollider);
          } else {
            script->runOnCollisionEnter(kEngineKey, collision);
          }
        }
      }
    }
  }
}

}  // namespace s3d
