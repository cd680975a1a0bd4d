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

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = transform_; t; t = t->parent()) {
    if (!t->gameObject().activeSelf_) return false;
  }
  return true;
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  const bool before = activeInHierarchy();
  activeSelf_ = active;
  if (activeInHierarchy() != before) Engine::get().hierarchyActiveChanged(*this);
}

void GameObject::attach(std::unique_ptr<Component> component) { Engine::get().attach(*this, std::move(component)); }

bool GameObject::isDetached(const Component& component) { return component.destroyRequested_; }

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

void destroy(GameObject& object) { Engine::get().requestDestroy(object); }
void destroy(Component& component) { Engine::get().requestDestroy(component); }
void dontDestroyOnLoad(GameObject& object) { Engine::get().markPersistent(object); }

}  // namespace s3d
