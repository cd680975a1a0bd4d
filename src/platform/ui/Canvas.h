// The root of a user-interface tree. Elements below it are laid out in
// canvas units for a reference screen and scaled to the real screen by
// matching its height, so the layout keeps its proportions, unless the
// screen is too narrow for the widest content at that scale (a portrait
// window): then the width decides, so nothing is cut off at the sides.
// Canvases draw in sort order, later ones on top.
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
  // The widest the content of this canvas stands, in canvas units.
  float contentWidth() const { return contentWidth_; }
  void setContentWidth(float width) { contentWidth_ = width; }

 protected:
  void attached() override;
  void detaching() override;

 private:
  float referenceWidth_;
  float referenceHeight_;
  int sortOrder_ = 0;
  // The widest panels (the help text, the ad card) are under a thousand
  // units across.
  float contentWidth_ = 1000;
};

}  // namespace s3d
