// A push button. A pointer press and release over it runs the operations
// bound to it: each is a script and the name of one of that script's
// registered operations, run in the order they were bound.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Script.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace s3d {

class Button final : public Component {
 public:
  struct Binding {
    Ref<Script> target;
    std::string operation;
    // Set for an operation that takes a boolean: the value the click passes.
    std::optional<bool> argument;
  };

  explicit Button(GameObject& owner) : Component(owner) {}

  void bind(Script& target, std::string operation);
  // Binds an operation that takes a boolean, with the value to pass.
  void bind(Script& target, std::string operation, bool argument);
  const std::vector<Binding>& bindings() const { return bindings_; }
  bool interactable() const { return interactable_; }
  void setInteractable(bool value) { interactable_ = value; }

  // Runs the bound operations, as a click does. A binding whose script has
  // gone, or whose operation is unknown, is logged and skipped.
  void click();

 private:
  std::vector<Binding> bindings_;
  bool interactable_ = true;
};

}  // namespace s3d
