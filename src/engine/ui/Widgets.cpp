/*
 * Implements the widgets' own behaviour: how canvases scale, how rectangles are laid out, how
 * buttons call script operations and how text fields edit their text. Canvases join the UiSystem
 * when attached and leave it when detached. screenRect works recursively up the parents and stores
 * nothing, so a change to an ancestor or to the screen size shows at the next call. Hit tests and
 * focus order in UiSystem rest on those rectangles.
 */
#include "engine/core/Engine.h"
#include "engine/ui/UiSystem.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

namespace s3d {

void Canvas::attached() { UiSystem::instance().add(this); }
void Canvas::detaching() { UiSystem::instance().remove(this); }

float Canvas::scaleFactor() const {
  const float h = static_cast<float>(Engine::get().screenHeight());
  const float w = static_cast<float>(Engine::get().screenWidth());
  float scale = referenceHeight_ > 0 ? h / referenceHeight_ : 1.0f;
  // The smaller scale wins, so the content still fits a narrow screen. With a reference height of
  // 720 and a content width of 1000, a 1280 by 1080 screen gives min(1.5, 1.28) = 1.28.
  if (contentWidth_ > 0 && w > 0) scale = std::min(scale, w / contentWidth_);
  return scale;
}

void RectTransform::place(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivot) {
  anchorMin_ = anchorMax_ = anchor;
  anchoredPosition_ = position;
  sizeDelta_ = size;
  pivot_ = pivot;
}

void RectTransform::stretch(float margin) {
  anchorMin_ = {0, 0};
  anchorMax_ = {1, 1};
  pivot_ = {0.5f, 0.5f};
  anchoredPosition_ = {0, 0};
  // sizeDelta_ is added to the parent's size, so a negative value shrinks the rectangle, by one
  // margin on each side.
  sizeDelta_ = {-2 * margin, -2 * margin};
}

ScreenRect RectTransform::screenRect() const {
  // The parent rectangle: the nearest ancestor element, or the screen.
  ScreenRect parentRect{{0, 0},
                        {static_cast<float>(Engine::get().screenWidth()), static_cast<float>(Engine::get().screenHeight())}};
  float scale = 1;
  const Transform* up = transform().parent();
  const RectTransform* parentElement = nullptr;
  for (; up; up = up->parent()) {
    if (auto* canvas = up->gameObject().getComponent<Canvas>()) {
      scale = canvas->scaleFactor();
      break;
    }
    // The canvas test above comes first, so an object with both a canvas and a rectangle ends the
    // search as a canvas, and the parent rectangle stays the whole screen.
    if ((parentElement = up->gameObject().getComponent<RectTransform>())) break;
  }
  if (parentElement) {
    parentRect = parentElement->screenRect();
    for (const Transform* t = up; t; t = t->parent()) {
      if (auto* canvas = t->gameObject().getComponent<Canvas>()) {
        scale = canvas->scaleFactor();
        break;
      }
    }
  } else if (auto* own = gameObject().getComponent<Canvas>()) {
    (void)own;
    return parentRect;  // a canvas covers the screen
  }
  const Vec2 parentSize = parentRect.size();
  const Vec2 anchorLow = parentRect.min + anchorMin_ * parentSize;
  const Vec2 anchorHigh = parentRect.min + anchorMax_ * parentSize;
  // Offsets are in canvas units and need the scale; anchors are fractions of the parent and do
  // not. Stretched with margin 10 at scale 2 in a parent 200 wide, the width is 200 - 20 * 2 =
  // 160, running from 20 to 180.
  const Vec2 size = (anchorHigh - anchorLow) + sizeDelta_ * scale;
  const Vec2 pivotPoint = anchorLow + (anchorHigh - anchorLow) * pivot_ + anchoredPosition_ * scale;
  ScreenRect r;
  r.min = pivotPoint - size * pivot_;
  r.max = r.min + size;
  return r;
}

void Button::bind(Script& target, std::string operation) {
  if (!target.hasOperation(operation)) {
    log::warn("button \"{}\" is bound to \"{}\", which {} does not have (yet)", gameObject().name(), operation,
              target.typeName());
  }
  // Bound even after the warning, because the operation is looked up by name only when the button
  // is clicked.
  bindings_.push_back({Ref<Script>(target), std::move(operation), std::nullopt});
}

void Button::bind(Script& target, std::string operation, bool argument) {
  if (!target.hasBoolOperation(operation)) {
    log::warn("button \"{}\" is bound to \"{}({})\", which {} does not have (yet)", gameObject().name(), operation,
              argument ? "true" : "false", target.typeName());
  }
  bindings_.push_back({Ref<Script>(target), std::move(operation), argument});
}

void Button::click() {
  // Copy: an operation may rebind buttons or load a scene.
  const auto bindings = bindings_;
  for (const Binding& b : bindings) {
    Script* s = b.target.get();
    if (!s) {
      log::warn("button \"{}\": the script bound to \"{}\" is gone", gameObject().name(), b.operation);
      continue;
    }
    // Tests whether an argument was bound, not its value, so a bound false still calls the
    // operation that takes a bool.
    if (b.argument) {
      s->callOperation(b.operation, *b.argument);
    } else {
      s->callOperation(b.operation);
    }
  }
}

void InputField::setText(std::string text) {
  // A limit of zero or less means no limit.
  if (characterLimit_ > 0 && static_cast<int>(text.size()) > characterLimit_) {
    text.resize(static_cast<std::size_t>(characterLimit_));
  }
  text_ = std::move(text);
}

void InputField::type(const std::string& utf8) {
  for (char c : utf8) {
    // Control characters are never part of a one-line field.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) continue;
    if (characterLimit_ > 0 && static_cast<int>(text_.size()) >= characterLimit_) break;
    text_.push_back(c);
  }
}

void InputField::backspace() {
  if (text_.empty()) return;
  // Remove one whole UTF-8 sequence.
  std::size_t i = text_.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
  // Index i now stands on the sequence's first byte, and erasing from there to the end removes it
  // whole: for "é", stored as C3 A9, both bytes go.
  text_.erase(i);
}

GameObject* EventSystem::topmostTarget(Vec2 screenPoint) { return UiSystem::instance().topmostTarget(screenPoint); }

bool EventSystem::isPointerOverUi() {
  return topmostTarget(Input::mousePosition()) != nullptr;
}

bool EventSystem::pressBeganOverUi() { return UiSystem::instance().pressBeganOverUi(); }

}  // namespace s3d
