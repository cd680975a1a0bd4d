// A one-line text input. A click gives it the keyboard focus; typed text is
// appended and Backspace removes the last character.
#pragma once

#include "platform/core/Component.h"

#include <string>
#include <utility>

namespace s3d {

class InputField final : public Component {
 public:
  explicit InputField(GameObject& owner) : Component(owner) {}

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string text) { placeholder_ = std::move(text); }
  int characterLimit() const { return characterLimit_; }
  void setCharacterLimit(int limit) { characterLimit_ = limit; }  // 0: none
  bool interactable() const { return interactable_; }
  void setInteractable(bool value) { interactable_ = value; }
  bool focused() const { return focused_; }

  // Called by the event system.
  void setFocused(bool focused) { focused_ = focused; }
  void type(const std::string& utf8);
  void backspace();

 private:
  std::string text_;
  std::string placeholder_;
  int characterLimit_ = 0;
  bool interactable_ = true;
  bool focused_ = false;
};

}  // namespace s3d
