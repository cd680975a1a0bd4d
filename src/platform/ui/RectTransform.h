// Where a user-interface element sits on screen: a rectangle anchored to
// its parent element's rectangle (or to the canvas). Anchors are fractions
// of the parent (0..1); the position and size are in canvas units, which a
// canvas scales to the screen.
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Types.h"

namespace s3d {

struct ScreenRect {
  Vec2 min{0, 0};
  Vec2 max{0, 0};
  Vec2 size() const { return max - min; }
  Vec2 center() const { return (min + max) * 0.5f; }
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

class RectTransform final : public Component {
 public:
  explicit RectTransform(GameObject& owner) : Component(owner) {}

  Vec2 anchorMin() const { return anchorMin_; }
  Vec2 anchorMax() const { return anchorMax_; }
  void setAnchors(Vec2 min, Vec2 max) {
    anchorMin_ = min;
    anchorMax_ = max;
  }
  Vec2 pivot() const { return pivot_; }
  void setPivot(Vec2 pivot) { pivot_ = pivot; }
  // Offset of the pivot from the anchors' reference point, in canvas units.
  Vec2 anchoredPosition() const { return anchoredPosition_; }
  void setAnchoredPosition(Vec2 p) { anchoredPosition_ = p; }
  // The size beyond the anchors' span, in canvas units (the size itself
  // when both anchors meet).
  Vec2 sizeDelta() const { return sizeDelta_; }
  void setSizeDelta(Vec2 s) { sizeDelta_ = s; }

  // Shorthand: a fixed-size box anchored at one point of the parent.
  void place(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivot = {0.5f, 0.5f});
  // Shorthand: fill the parent, inset by a margin in canvas units.
  void stretch(float margin = 0);

  // The rectangle in screen pixels (origin bottom left), through every
  // parent element up to the canvas.
  ScreenRect screenRect() const;

 private:
  Vec2 anchorMin_{0.5f, 0.5f};
  Vec2 anchorMax_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  Vec2 anchoredPosition_{0, 0};
  Vec2 sizeDelta_{100, 100};
};

}  // namespace s3d
