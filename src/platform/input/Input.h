// The input state of the current frame: named buttons ("Fire1" is the
// primary pointer press; a touch counts as that), keys (Escape is the
// device's back key), the pointer position in screen pixels (origin at the
// bottom left, y up) and the per-frame axes "Mouse X" and "Mouse Y".
// A front end or a test fills it (engine/input/InputQueue.h); scripts read it.
#pragma once

#include "platform/math/Types.h"

#include <string>
#include <string_view>

namespace s3d {

enum class Key {
  Escape, Space, Return, Backspace, Tab,
  W, A, S, D, Q, E, R, P, M,
  Up, Down, Left, Right,
  Count
};

// "escape", "space", "w", ... as used in log lines and test scripts.
const char* keyName(Key key);
bool keyFromName(std::string_view name, Key& out);

class Input {
 public:
  static bool getButtonDown(std::string_view button);
  static bool getButton(std::string_view button);
  static bool getButtonUp(std::string_view button);
  static bool getMouseButtonDown(int button);
  static bool getMouseButton(int button);
  static bool getMouseButtonUp(int button);
  static bool getKeyDown(Key key);
  static bool getKey(Key key);
  static bool getKeyUp(Key key);
  static Vec2 mousePosition();
  // "Mouse X" and "Mouse Y": pointer movement this frame, in axis units
  // (one unit per 10 pixels); 0 for any other name (logged once).
  static float getAxis(std::string_view axis);
  // Text typed this frame (UTF-8), for text input fields.
  static const std::string& inputString();
};

}  // namespace s3d
