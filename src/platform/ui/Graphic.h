// The base of visible user-interface elements (text labels, images): a
// colour and whether the element catches pointer hits.
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Types.h"

namespace s3d {

class Graphic : public Component {
 public:
  explicit Graphic(GameObject& owner) : Component(owner) {}

  Color color() const { return color_; }
  void setColor(Color color) { color_ = color; }
  bool raycastTarget() const { return raycastTarget_; }
  void setRaycastTarget(bool value) { raycastTarget_ = value; }

 private:
  Color color_ = Color::white();
  bool raycastTarget_ = true;
};

}  // namespace s3d
