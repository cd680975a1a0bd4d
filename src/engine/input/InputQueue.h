// How a front end or a test feeds input. Events are queued and become the
// input state at the start of the next frame: a button pressed and released
// within one batch reads as both going down and being released that frame.
// Mouse button 0 is the button "Fire1" (1 is "Fire2", 2 is "Fire3").
#pragma once

#include "platform/input/Input.h"

#include <string>

namespace s3d {

class InputQueue {
 public:
  static void buttonDown(const std::string& name);
  static void buttonUp(const std::string& name);
  static void mouseDown(int button);
  static void mouseUp(int button);
  static void keyDown(Key key);
  static void keyUp(Key key);
  // The pointer's new position in screen pixels (origin bottom left).
  static void pointerMoved(Vec2 screenPosition);
  // The pointer left the screen, as a finger lifts after a tap: until it
  // moves again nothing in the world is under it, so no object hears it
  // (and no ray is cast for it). A mouse never lifts.
  static void pointerLifted();
  // Text typed (UTF-8), delivered as the next frame's input string.
  static void text(const std::string& utf8);
  // Overrides an axis for the next frame only (tests of dragging).
  static void setAxis(const std::string& name, float value);
};

}  // namespace s3d
