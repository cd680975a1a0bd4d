// An image: a coloured panel, or a procedural picture named by `sprite`
// (an icon, a button face). Panels are images too.
#pragma once

#include "platform/ui/Graphic.h"

#include <string>
#include <utility>

namespace s3d {

class Image final : public Graphic {
 public:
  explicit Image(GameObject& owner, std::string sprite = {}) : Graphic(owner), sprite_(std::move(sprite)) {}

  const std::string& sprite() const { return sprite_; }
  void setSprite(std::string sprite) { sprite_ = std::move(sprite); }

 private:
  std::string sprite_;
};

}  // namespace s3d
