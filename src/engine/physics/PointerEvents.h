// Pointer callbacks on scene objects. Each frame, after input, a ray from
// the main camera through the pointer finds the collider under it; the
// scripts of its object (and of its body's object) hear onPointerOver every
// frame it stays there and onPointerExit once when the pointer leaves it.
// A "Fire1" press on an object makes it the drag target: from the next
// frame on, while the button is held, its scripts hear onPointerDrag each
// frame, wherever the pointer goes.
#pragma once

#include <vector>

#include "engine/core/EngineSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

namespace s3d {

class Script;

class PointerEvents final : public EngineSystem {
 public:
  // Registers itself with the engine on first use (the physics does that).
  static PointerEvents& instance();

  void afterInput() override;
  void reset() override;
  // Nothing pressed, the ray finds what it found last (the camera may have
  // moved), and that has no over callback: a pass would send nothing. The
  // ray is the one the pass would cast, so asking keeps the world's state
  // as the pass does.
  bool idle() const override;

 private:
  PointerEvents() = default;

  // The object under the pointer and, when its collider is part of a body
  // on another object, that object too.
  struct Target {
    Ref<GameObject> object;
    Ref<GameObject> bodyObject;
    GameObject* get() const { return object.get(); }
  };
  enum class Call { Over, Exit, Drag };
  static void send(const Target& target, Call call);
  static Target targetNow();

  Target over_;
  Target pressed_;
};

}  // namespace s3d
