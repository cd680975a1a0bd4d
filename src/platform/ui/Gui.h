// The immediate-mode GUI that development panels draw in their onGui pass:
// controls are laid out and answered in the same call, every frame.
#pragma once

#include <string_view>

namespace s3d {

class Gui {
 public:
  virtual ~Gui() = default;
  // Opens a row laid out left to right, drawn in the named style ("box").
  virtual void beginHorizontal(std::string_view style) = 0;
  virtual void endHorizontal() = 0;
  // A push button; true in the pass in which it was clicked.
  virtual bool button(std::string_view label) = 0;
  virtual void label(std::string_view text) = 0;
};

}  // namespace s3d
