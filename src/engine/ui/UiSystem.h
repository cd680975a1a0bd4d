// The user-interface event system: after the frame's input it finds the
// topmost element under the pointer; a press and a release over the same
// button click it; a press on a text field gives it the keyboard focus.
// It also walks the canvases in draw order for the renderer, and lets a
// player at a keyboard do all of that: Tab and the arrows move a focus over
// the controls a press could reach, Enter presses the focused one.
#pragma once

#include "engine/core/EngineSystem.h"
#include "platform/core/Ref.h"
#include "platform/math/Types.h"

#include <functional>
#include <string_view>
#include <vector>

namespace s3d {

class Button;
class Canvas;
class GameObject;
class InputField;

class UiSystem final : public EngineSystem {
 public:
  static UiSystem& instance();

  void add(Canvas* canvas);
  void remove(Canvas* canvas);

  // Every active element under the canvases, in draw order (later on top).
  void forEachElement(const std::function<void(GameObject&)>& visit) const;
  GameObject* topmostTarget(Vec2 screenPoint) const;

  // Clicks the topmost button under the point, as a press and release
  // there would (tests and scripted input use it). False if none was hit.
  bool clickAt(Vec2 screenPoint);

  // An active, enabled, interactable button bound to the operation,
  // whatever argument the binding passes: the topmost one a press can
  // reach, else the topmost one; nullptr if none.
  // Drivers and tests find controls by what they do rather than by name.
  Button* findButton(std::string_view operation) const;
  // The point a click on the button aims at (its rectangle's centre), and
  // whether a press there reaches this button (nothing drawn over it).
  static Vec2 aimPoint(const Button& button);
  bool reachable(const Button& button) const;
  // Every control a press can reach now, in reading order (rows from the
  // top, left to right within a row).
  std::vector<GameObject*> focusOrder() const;

  // Whether the "Fire1" press being held began over an element that
  // catches hits; false while nothing is held.
  bool pressBeganOverUi() const { return pressOverUi_; }

  // How many times a button has been clicked since the program started (a
  // running count, kept across scenes). The desktop sound output follows
  // it and plays the button click once for each new one; headless runs
  // just count.
  long long buttonClicks() const { return buttonClicks_; }

  // The control the keyboard focus stands on (a button or a text field),
  // nullptr while there is none. The focus appears with the first Tab or
  // arrow key and leaves once the mouse presses elsewhere.
  GameObject* keyboardFocus() const;

  void afterInput() override;
  void reset() override;
  // With no input a frame changes nothing unless a press has just ended or
  // the focused field has gone inactive.
  bool idle() const override;

 private:
  void moveFocus(int step);
  void pressFocus();
  std::vector<Canvas*> canvases_;
  Ref<Button> pressed_;
  Ref<InputField> focused_;
  Ref<GameObject> keyFocus_;
  bool pressOverUi_ = false;
  long long buttonClicks_ = 0;
};

}  // namespace s3d
