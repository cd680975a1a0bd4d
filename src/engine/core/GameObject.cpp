/*
 * Keeps each object's cached active state in step with its ancestors and hands creation,
 * attachment and destruction on to the one Engine. setActive changes the object's own flag,
 * refreshes the cache down the subtree and only then tells the engine, so the scripts' callbacks
 * find every state below already settled. The lookups walk the engine's object list and pass over
 * inactive or dying objects.
 */
#include "platform/core/GameObject.h"

#include "engine/core/Engine.h"
#include "platform/log/Log.h"

namespace s3d {

GameObject::GameObject(std::string name, int sceneId) : name_(std::move(name)), sceneId_(sceneId) {}

GameObject::~GameObject() {
  // Last made, first gone: later components may lean on earlier ones, and
  // the transform goes last.
  while (!components_.empty()) components_.pop_back();
}

void GameObject::refreshActiveInHierarchy() {
  const Transform* parent = transform_ ? transform_->parent() : nullptr;
  // Example: a child with its own flag set under an inactive parent comes out inactive. Without a
  // transform or parent the own flag alone decides.
  const bool now = activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
  if (now == activeInHierarchy_) return;  // the subtree below follows this one, unchanged
  activeInHierarchy_ = now;
  Engine::get().runningChanged();
  for (Transform* child : transform_->children()) child->gameObject().refreshActiveInHierarchy();
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  const bool before = activeInHierarchy_;
  activeSelf_ = active;
  refreshActiveInHierarchy();
  // Under an inactive parent only the own flag changes, so no callback runs.
  if (activeInHierarchy_ != before) Engine::get().hierarchyActiveChanged(*this);
}

void GameObject::attach(std::unique_ptr<Component> component) { Engine::get().attach(*this, std::move(component)); }

bool GameObject::isDetached(const Component& component) { return component.destroyRequested_; }

// A linear walk; among equal names the one made first wins.
GameObject* GameObject::find(std::string_view name) {
  for (const auto& o : Engine::get().objects()) {
    if (o->name() == name && !o->isPendingDestroy() && o->activeInHierarchy()) return o.get();
  }
  return nullptr;
}

GameObject* GameObject::findWithTag(std::string_view tag) {
  for (const auto& o : Engine::get().objects()) {
    if (o->tag() == tag && !o->isPendingDestroy() && o->activeInHierarchy()) return o.get();
  }
  return nullptr;
}

GameObject& createObject(std::string name, Transform* parent) {
  return Engine::get().createObject(std::move(name), parent);
}

// Only a request: the object stays in memory until the engine flushes its destroys.
void destroy(GameObject& object) { Engine::get().requestDestroy(object); }
void destroy(Component& component) { Engine::get().requestDestroy(component); }
void dontDestroyOnLoad(GameObject& object) { Engine::get().markPersistent(object); }

}  // namespace s3d
