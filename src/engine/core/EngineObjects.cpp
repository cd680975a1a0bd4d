// Objects and components: made, attached, destroyed (at the end of the frame).

#include "engine/core/Engine.h"
#include "engine/core/EngineKeyMaker.h"

#include <algorithm>

#include "platform/log/Log.h"

namespace s3d {

// A child takes its parent's scene, so one made under a persistent object also outlives scene
// loads; a root belongs to the current scene.
GameObject& Engine::createObject(std::string name, Transform* parent) {
  const int scene = parent ? parent->gameObject().sceneId() : sceneId_;
  auto made = std::make_unique<GameObject>(std::move(name), scene);
  GameObject& object = *made;
  objects_.push_back(std::move(made));
  auto transform = std::make_unique<Transform>(object);
  object.setTransform(kEngineKey, transform.get());
  // The transform goes in first, which is what lets the GameObject destructor, popping from the
  // back, release it last. Moving the unique_ptr leaves the transform where it is, so the pointer
  // given to setTransform stays good.
  object.components(kEngineKey).push_back(std::move(transform));
  if (parent) object.transform().setParent(parent, false);
  return object;
}

// Gives the component to the object and runs its attach hook before any awake. The reference is
// taken first because the pointer is moved away on the next line.
void Engine::attach(GameObject& object, std::unique_ptr<Component> component) {
  Component& c = *component;
  object.components(kEngineKey).push_back(std::move(component));
  c.runAttached(kEngineKey);
  auto* script = dynamic_cast<Script*>(&c);
  if (script) {
    scripts_.push_back(script);
    scriptsChanged();
  }
  // While a scene or template is being built nothing wakes; the object is queued instead, so that
  // awake finds it with all its components and children.
  if (buildDepth_ > 0) {
    wakeQueue_.push_back(object.handle());
    return;
  }
  if (script && object.activeInHierarchy()) activateScript(*script);
}

// Marks at once but frees later, in flushDestroys. Only the top object is queued, because
// destroyNow collects the subtree again; a later request for a marked child returns at the first
// line.
void Engine::requestDestroy(GameObject& object) {
  if (object.isPendingDestroy()) return;
  // The whole subtree goes; mark it so that no callback reaches it.
  std::vector<GameObject*> stack{&object};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->markPendingDestroy(kEngineKey);
    for (Transform* child : o->transform().children()) stack.push_back(&child->gameObject());
  }
  destroyQueue_.push_back(object.handle());
  runningChanged();
}

void Engine::requestDestroy(Component& component) {
  if (dynamic_cast<Transform*>(&component)) {
    log::error("a transform cannot be destroyed on its own; destroy its object \"{}\" instead",
               component.gameObject().name());
    return;
  }
  if (component.destroyRequested()) return;
  component.markDestroyRequested(kEngineKey);
  destroyQueue_.push_back(component.handle());
  runningChanged();
}

// Starts from the root whichever object is given: performLoad decides by the root's scene alone,
// so marking just a child would not keep it.
void Engine::markPersistent(GameObject& object) {
  Transform& root = object.transform().root();
  std::vector<Transform*> stack{&root};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->gameObject().setSceneId(kEngineKey, GameObject::kPersistentScene);
    for (Transform* child : t->children()) stack.push_back(child);
  }
}

void Engine::flushDestroys() {
  // Destroying may ask for more destroys (onDestroy of one script destroys
  // another object); keep going until the queue stays empty.
  for (int round = 0; !destroyQueue_.empty(); ++round) {
    // Rounds 0 to 63 each handle one batch; whatever is still queued after them stays in
    // destroyQueue_ for the next flush.
    if (round == 64) {
      log::error("destroys keep asking for more destroys; {} left for the next frame", destroyQueue_.size());
      return;
    }
    std::vector<Handle> batch;
    // Requests made by the callbacks land in the emptied queue and form the next round, leaving
    // this batch untouched.
    batch.swap(destroyQueue_);
    for (Handle h : batch) {
      Object* o = resolve(h);
      // An earlier entry may have taken this one with it, such as a component queued by itself
      // whose object was freed first.
      if (!o) continue;
      if (auto* object = dynamic_cast<GameObject*>(o)) {
        destroyNow(*object);
      } else if (auto* component = dynamic_cast<Component*>(o)) {
        destroyComponentNow(*component);
      }
    }
  }
}

// Runs the script callbacks, then the detach hooks, and only then frees memory, so that each
// callback can still reach the other objects of the subtree. Scripts are held by handle and
// resolved anew before each step.
void Engine::destroyNow(GameObject& root) {
  // Subtree in depth-first order, parents before children.
  std::vector<GameObject*> subtree;
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    subtree.push_back(o);
    const auto& kids = o->transform().children();
    // Pushed in reverse because the stack hands back the last one first: children A, B go in as B,
    // A and come out as A, B.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
  }
  std::vector<Handle> scripts;
  for (GameObject* o : subtree) {
    for (const auto& c : o->components(kEngineKey)) {
      if (dynamic_cast<Script*>(c.get())) scripts.push_back(c->handle());
    }
  }
  // First every onDisable, then every onDestroy, as the subtree goes at once.
  for (Handle h : scripts) {
    if (auto* s = static_cast<Script*>(resolve(h))) {
      deactivateScript(*s);
      stopAllRoutines(*s);
    }
  }
  for (Handle h : scripts) {
    // A script that never woke, for instance on an object that was never active, gets no
    // onDestroy.
    if (auto* s = static_cast<Script*>(resolve(h)); s && s->lifecycle(kEngineKey).awoken) s->runOnDestroy(kEngineKey);
  }
  for (Handle h : scripts) {
    if (auto* s = static_cast<Script*>(resolve(h))) {
      stopAllRoutines(*s);  // onDestroy may have started one
      cancelAllInvokes(*s);
    }
  }
  // scripts_ holds plain pointers, so these entries must go before the objects that own the
  // scripts are released.
  std::erase_if(scripts_, [&](Script* s) { return s->gameObject().isPendingDestroy() && isInSubtree(s, subtree); });
  scriptsChanged();
  for (GameObject* o : subtree) {
    for (auto& c : o->components(kEngineKey)) c->runDetaching(kEngineKey);
  }
  // Unlinks the top object from a parent that lives on, which would otherwise keep a pointer to a
  // freed child.
  root.transform().setParent(nullptr, true);
  // Release the objects; children's transforms drop their links as they go.
  std::erase_if(objects_, [&](const std::unique_ptr<GameObject>& o) {
    return std::find(subtree.begin(), subtree.end(), o.get()) != subtree.end();
  });
}

bool Engine::isInSubtree(const Script* s, const std::vector<GameObject*>& subtree) {
  return std::find(subtree.begin(), subtree.end(), &s->gameObject()) != subtree.end();
}

// The same order as destroyNow for a single component: onDisable, onDestroy, detach, release.
// Routines are stopped a second time because onDestroy may have started one.
void Engine::destroyComponentNow(Component& component) {
  if (auto* s = dynamic_cast<Script*>(&component)) {
    deactivateScript(*s);
    stopAllRoutines(*s);
    if (s->lifecycle(kEngineKey).awoken) s->runOnDestroy(kEngineKey);
    stopAllRoutines(*s);
    cancelAllInvokes(*s);
    std::erase(scripts_, s);
    scriptsChanged();
  }
  component.runDetaching(kEngineKey);
  auto& list = component.gameObject().components(kEngineKey);
  // This frees the component, so the reference passed in is dead afterwards and nothing may use
  // it.
  std::erase_if(list, [&](const std::unique_ptr<Component>& c) { return c.get() == &component; });
}

}  // namespace s3d
