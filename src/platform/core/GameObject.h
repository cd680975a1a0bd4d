// A scene object: a name, a layer, a tag, an active flag, a transform and a
// list of components. Objects belong to the scene that was loaded when they
// were made, unless marked to survive loads.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace s3d {

class GameObject final : public Object {
 public:
  // Objects are made through createObject(); the engine owns them.
  GameObject(std::string name, int sceneId);
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  int layer() const { return layer_; }
  void setLayer(int layer) { layer_ = layer; }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  // Kept up to date whenever this object or an ancestor is (de)activated or
  // re-parented, so that the many asks each frame do not walk to the root.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Deactivating runs onDisable on every enabled script below and stops
  // their routines; activating runs awake (the first time) and onEnable.
  void setActive(bool active);

  Transform& transform() const { return *transform_; }

  // Attaches a new component made as T(*this, args...). Outside a scene
  // build its awake and onEnable run at once (when the object is active).
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    auto made = std::make_unique<T>(*this, std::forward<Args>(args)...);
    T& ref = *made;
    attach(std::move(made));
    return ref;
  }

  template <class T>
  T* getComponent() const {
    for (const auto& c : components_) {
      if (auto* match = dynamic_cast<T*>(c.get()); match && !isDetached(*c)) return match;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> found;
    for (const auto& c : components_) {
      if (auto* match = dynamic_cast<T*>(c.get()); match && !isDetached(*c)) found.push_back(match);
    }
    return found;
  }
  // This object first, then its descendants depth first.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* own = getComponent<T>()) return own;
    for (Transform* child : transform_->children()) {
      if (T* found = child->gameObject().getComponentInChildren<T>(includeInactive)) return found;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> found;
    collectInChildren(found, includeInactive);
    return found;
  }
  template <class T>
  T* getComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent()) {
      if (T* found = t->gameObject().getComponent<T>()) return found;
    }
    return nullptr;
  }

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // The scene this object belongs to; kPersistentScene once it survives loads.
  static constexpr int kPersistentScene = -1;
  int sceneId() const { return sceneId_; }
  bool isPendingDestroy() const { return pendingDestroy_; }

  // The engine's side: the component list, the transform, the destroy mark
  // and the scene it belongs to.
  std::vector<std::unique_ptr<Component>>& components(EngineKey) { return components_; }
  void setTransform(EngineKey, Transform* transform) { transform_ = transform; }
  void markPendingDestroy(EngineKey) { pendingDestroy_ = true; }
  void setSceneId(EngineKey, int sceneId) { sceneId_ = sceneId; }

  // The first active object with this name, in creation order, or nullptr.
  static GameObject* find(std::string_view name);
  static GameObject* findWithTag(std::string_view tag);

 private:
  friend class Transform;
  void attach(std::unique_ptr<Component> component);
  static bool isDetached(const Component& component);
  // Recomputes activeInHierarchy_ here and below from the parent's.
  void refreshActiveInHierarchy();
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto* c : getComponents<T>()) out.push_back(c);
    for (Transform* child : transform_->children()) child->gameObject().collectInChildren(out, includeInactive);
  }

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool pendingDestroy_ = false;
  int sceneId_;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
};

// Makes a new active object in the scene being played (or being built),
// optionally under a parent.
GameObject& createObject(std::string name = "GameObject", Transform* parent = nullptr);

// Destroys the object with its children and components, or one component,
// at the end of the frame. References to them read empty from then on.
void destroy(GameObject& object);
void destroy(Component& component);

// Keeps the object (its root) alive across scene loads.
void dontDestroyOnLoad(GameObject& object);

}  // namespace s3d

namespace s3d {

template <class T>
T* Component::getComponent() const {
  return owner_->getComponent<T>();
}

}  // namespace s3d
