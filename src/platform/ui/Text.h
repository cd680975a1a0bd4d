// A text label.
#pragma once

#include "platform/ui/Graphic.h"

#include <string>
#include <utility>

namespace s3d {

// Keeps a label's string, size and alignment beside the inherited colour and hit flag; setters
// store what they are given, unchecked.
enum class TextAlign { Left, Center, Right };

class Text final : public Graphic {
 public:
  explicit Text(GameObject& owner, std::string text = {}) : Graphic(owner), text_(std::move(text)) {
    // A Graphic catches hits by default; without this, a caption lying over a button could be the
    // topmost target instead.
    setRaycastTarget(false);
  }

  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  float fontSize() const { return fontSize_; }
  void setFontSize(float size) { fontSize_ = size; }
  TextAlign alignment() const { return alignment_; }
  void setAlignment(TextAlign a) { alignment_ = a; }

 private:
  std::string text_;
  float fontSize_ = 28;
  TextAlign alignment_ = TextAlign::Center;
};

}  // namespace s3d
