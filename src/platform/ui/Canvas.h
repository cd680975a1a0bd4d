// The root of a user-interface tree. Elements below it are laid out in
// canvas units for a reference screen and scaled to the real screen by
// matching its height, so the layout keeps its proportions. Canvases draw
// in sort order, later ones on top.
#pragma once

#include "platform/core/Component.h"

namespace s3d {

class Canvas final : public Component {
 public:
  explicit Canvas(GameObject& owner, float referenceWidth = 1280, float referenceHeight = 720)
      : Component(owner), referenceWidth_(referenceWidth), referenceHeight_(referenceHeight) {}

  float referenceWidth() const { return referenceWidth_; }
  float referenceHeight() const { return referenceHeight_; }
  int sortOrder() const { return sortOrder_; }
  void setSortOrder(int order) { sortOrder_ = order; }
  // Screen pixels per canvas unit.
  float scaleFactor() const;

 protected:
  void attached() override;
  void detaching() override;

 private:
  float referenceWidth_;
  float referenceHeight_;
  int sortOrder_ = 0;
};

}  // namespace s3d
