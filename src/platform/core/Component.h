// A component: a piece of behaviour or data attached to one scene object
// (transform, rigid body, collider, animator, audio source, widget, script).
// A component lives exactly as long as its object, unless destroyed alone.
#pragma once

#include "platform/core/EngineKey.h"
#include "platform/core/Object.h"

#include <string>

namespace s3d {

class GameObject;
class Transform;

class Component : public Object {
 public:
  explicit Component(GameObject& owner) : owner_(&owner) {}

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;

  // Components that can be switched off (scripts, renderers, colliders,
  // widgets) honour this flag; the rest ignore it.
  bool enabled() const { return enabled_; }
  virtual void setEnabled(bool value) { enabled_ = value; }

  // The component's type name as written in code, for log lines.
  std::string typeName() const;

  // Shorthands for the owner's lookups.
  template <class T>
  T* getComponent() const;

  // The engine's side: the hooks below and the destroy mark.
  void runAttached(EngineKey) { attached(); }
  void runDetaching(EngineKey) { detaching(); }
  void runActiveChanged(EngineKey, bool activeInHierarchy) { activeChanged(activeInHierarchy); }
  bool destroyRequested() const { return destroyRequested_; }
  void markDestroyRequested(EngineKey) { destroyRequested_ = true; }

 protected:
  // Called by the engine once the component is attached, before awake; lets
  // engine components register with their subsystem (physics, UI, audio).
  virtual void attached() {}
  // Called when the component or its object is about to be destroyed.
  virtual void detaching() {}
  // Called when the object's active-in-hierarchy state changes.
  virtual void activeChanged(bool /*activeInHierarchy*/) {}

  bool enabled_ = true;

 private:
  friend class GameObject;
  GameObject* owner_;
  bool destroyRequested_ = false;
};

}  // namespace s3d
