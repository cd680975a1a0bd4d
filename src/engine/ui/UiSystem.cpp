/*
 * Finds the UI element under a point and turns mouse and keyboard input into button clicks and
 * text-field focus. Canvases register here, forEachElement walks them in draw order, and a hit
 * test keeps the last element that matches, which is the topmost. That element may be a child of
 * the control, such as its label, so callers then search up through the parents. afterInput runs
 * the frame: focus moves first, then Return, press, release and typed text, with pressed_,
 * focused_ and keyFocus_ carrying state between frames.
 */
#include "engine/ui/UiSystem.h"

#include "engine/input/InputState.h"

#include "engine/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RaycastFilter.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace s3d {
namespace {

// Visits a parent before its children, which is what puts the children on top. An inactive or
// dying object hides its whole subtree.
void walk(GameObject& object, const std::function<void(GameObject&)>& visit) {
  if (!object.activeInHierarchy() || object.isPendingDestroy()) return;
  visit(object);
  // Copy: a visit must not see the list change under it.
  const auto children = object.transform().children();
  for (Transform* child : children) walk(child->gameObject(), visit);
}

bool catchesHits(GameObject& object, Vec2 point) {
  auto* rect = object.getComponent<RectTransform>();
  if (!rect || !rect->screenRect().contains(point)) return false;
  bool target = false;
  for (auto* g : object.getComponents<Graphic>()) target = target || (g->enabled() && g->raycastTarget());
  if (auto* field = object.getComponent<InputField>(); field && field->enabled()) target = true;
  if (!target) return false;
  // Any filter on the object can veto the hit even though a graphic accepted it. The search then
  // keeps whatever lies below.
  for (const auto& c : object.components()) {
    if (auto* filter = dynamic_cast<RaycastFilter*>(c.get())) {
      if (!filter->IsRaycastLocationValid(point, nullptr)) return false;
    }
  }
  return true;
}

template <class T>
T* inSelfOrParents(GameObject* object) {
  for (Transform* t = object ? &object->transform() : nullptr; t; t = t->parent()) {
    if (auto* found = t->gameObject().getComponent<T>()) return found;
    // The test comes after the lookup, so a control on the canvas object itself is still found,
    // but nothing above the canvas is.
    if (t->gameObject().getComponent<Canvas>()) break;
  }
  return nullptr;
}

}  // namespace

UiSystem& UiSystem::instance() {
  static UiSystem* system = [] {
    auto* made = new UiSystem();
    // After the pointer callbacks of the physics, so both see the same frame.
    Engine::get().addSystem(made, SystemOrder::UserInterface);
    return made;
  }();
  return *system;
}

void UiSystem::add(Canvas* canvas) { canvases_.push_back(canvas); }
void UiSystem::remove(Canvas* canvas) { std::erase(canvases_, canvas); }

void UiSystem::forEachElement(const std::function<void(GameObject&)>& visit) const {
  // Sorting a copy leaves canvases_ in the order of adding, which the stable sort uses to settle
  // equal sort orders.
  std::vector<Canvas*> ordered = canvases_;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder() < b->sortOrder(); });
  for (Canvas* c : ordered) {
    if (c->enabled()) walk(c->gameObject(), visit);
  }
}

GameObject* UiSystem::topmostTarget(Vec2 screenPoint) const {
  GameObject* top = nullptr;
  forEachElement([&](GameObject& o) {
    if (catchesHits(o, screenPoint)) top = &o;
  });
  return top;
}

bool UiSystem::clickAt(Vec2 screenPoint) {
  auto* button = inSelfOrParents<Button>(topmostTarget(screenPoint));
  if (!button || !button->interactable() || !button->enabled()) return false;
  ++buttonClicks_;
  button->click();
  return true;
}

Button* UiSystem::findButton(std::string_view operation) const {
  // The topmost one a press can reach, else the topmost one at all (a
  // caller may want to know that it is there but covered).
  Button* found = nullptr;
  Button* reached = nullptr;
  forEachElement([&](GameObject& o) {
    for (Button* b : o.getComponents<Button>()) {
      if (!b->enabled() || !b->interactable()) continue;
      for (const auto& binding : b->bindings()) {
        if (binding.operation != operation) continue;
        // The walk goes from bottom to top, so a later match replaces an earlier one.
        found = b;
        if (reachable(*b)) reached = b;
      }
    }
  });
  return reached ? reached : found;
}

Vec2 UiSystem::aimPoint(const Button& button) {
  auto* rect = button.gameObject().getComponent<RectTransform>();
  return rect ? rect->screenRect().center() : Vec2(0, 0);
}

// A label inside the button leads back up to the button and counts as reaching it; a panel drawn
// over it leads to another button or to none.
bool UiSystem::reachable(const Button& button) const {
  return inSelfOrParents<Button>(topmostTarget(aimPoint(button))) == &button;
}

std::vector<GameObject*> UiSystem::focusOrder() const {
  struct Entry {
    GameObject* object;
    Vec2 centre;
  };
  std::vector<Entry> found;
  forEachElement([&](GameObject& o) {
    auto* rect = o.getComponent<RectTransform>();
    if (!rect) return;
    const Vec2 centre = rect->screenRect().center();
    if (auto* b = o.getComponent<Button>(); b && b->enabled() && b->interactable()) {
      // Only a control that a press at its centre would reach gets a place, so covered ones are
      // skipped by Tab.
      if (inSelfOrParents<Button>(topmostTarget(centre)) == b) found.push_back({&o, centre});
    } else if (auto* f = o.getComponent<InputField>(); f && f->enabled() && f->interactable()) {
      if (inSelfOrParents<InputField>(topmostTarget(centre)) == f) found.push_back({&o, centre});
    }
  });
  // Rows a few pixels apart still read as one row.
  const float row = 12.0f * std::max(1, Engine::get().screenHeight()) / 720.0f;
  // Sorts by rounded row number, then by x. On a 720-pixel-high screen row is 12: centres at y 700
  // and 695 both round to -58 and share a row, while y 600 gives -50 and comes later, since y
  // grows upwards.
  std::stable_sort(found.begin(), found.end(), [row](const Entry& a, const Entry& b) {
    const long ra = std::lround(-a.centre.y / row), rb = std::lround(-b.centre.y / row);
    return ra != rb ? ra < rb : a.centre.x < b.centre.x;
  });
  std::vector<GameObject*> order;
  for (const Entry& e : found) order.push_back(e.object);
  return order;
}

GameObject* UiSystem::keyboardFocus() const {
  GameObject* focus = keyFocus_.get();
  return focus && focus->activeInHierarchy() ? focus : nullptr;
}

void UiSystem::moveFocus(int step) {
  const std::vector<GameObject*> order = focusOrder();
  if (order.empty()) {
    keyFocus_ = nullptr;
    return;
  }
  // The order is rebuilt for each step, so a focused control that has since been covered or
  // disabled is not found, and the focus starts over.
  const auto at = std::find(order.begin(), order.end(), keyFocus_.get());
  std::ptrdiff_t next = 0;
  if (at == order.end()) {
    // The first key shows the focus: on the first control going forward,
    // on the last going back.
    next = step > 0 ? 0 : static_cast<std::ptrdiff_t>(order.size()) - 1;
  } else {
    const auto n = static_cast<std::ptrdiff_t>(order.size());
    // Adding n keeps the remainder from going negative: with three controls, stepping -1 from
    // index 0 gives (0 - 1 + 3) % 3 = 2, the last one.
    next = ((at - order.begin()) + step % n + n) % n;
  }
  GameObject* now = order[static_cast<std::size_t>(next)];
  keyFocus_ = now;
  InputField* field = now->getComponent<InputField>();
  // The old field must let go before the new one takes over, so that two fields never show focus
  // at once. Landing on a button leaves no field focused.
  if (InputField* old = focused_.get(); old && old != field) old->setFocused(false);
  focused_ = field;
  if (field) field->setFocused(true);
}

void UiSystem::pressFocus() {
  GameObject* focus = keyboardFocus();
  if (!focus) return;
  auto* button = focus->getComponent<Button>();
  if (!button || !button->enabled() || !button->interactable()) return;
  // A control that a panel now covers cannot be pressed, by key or mouse.
  if (!reachable(*button)) return;
  ++buttonClicks_;
  button->click();
}

void UiSystem::afterInput() {
  if (input::still()) {
    // Nothing pressed, held, released or typed: no focus moves, no press
    // begins or ends; only a focused field that went away lets go.
    pressOverUi_ = false;
    if (InputField* field = focused_.get(); field && !field->gameObject().activeInHierarchy()) {
      field->setFocused(false);
      focused_ = nullptr;
    }
    return;
  }
  const Vec2 pointer = Input::mousePosition();
  if (Input::getKeyDown(Key::Tab) || Input::getKeyDown(Key::Down) || Input::getKeyDown(Key::Right)) {
    moveFocus(+1);
  } else if (Input::getKeyDown(Key::Up) || Input::getKeyDown(Key::Left)) {
    moveFocus(-1);
  }
  // Runs after the focus has moved, so Tab and Return in the same frame press the newly focused
  // control.
  if (Input::getKeyDown(Key::Return)) pressFocus();
  if (Input::getButtonDown("Fire1")) {
    // A mouse press takes the keyboard focus away wherever it lands, even on empty space.
    keyFocus_ = nullptr;
    GameObject* top = topmostTarget(pointer);
    pressOverUi_ = top != nullptr;
    // A control that does not take presses now (an ad's action before it
    // is armed) is not pressed by a release that comes after it takes them.
    Button* under = inSelfOrParents<Button>(top);
    pressed_ = under && under->interactable() ? under : nullptr;
    InputField* field = inSelfOrParents<InputField>(top);
    if (InputField* old = focused_.get(); old && old != field) old->setFocused(false);
    focused_ = field && field->interactable() ? field : nullptr;
    if (InputField* now = focused_.get()) now->setFocused(true);
  }
  // The release frame still counts as held, so scripts asking then learn where the press began.
  // The flag drops on the next frame.
  if (!Input::getButton("Fire1") && !Input::getButtonDown("Fire1") && !Input::getButtonUp("Fire1")) {
    pressOverUi_ = false;
  }
  if (Input::getButtonUp("Fire1")) {
    Button* pressed = pressed_.get();
    // Forgotten before the click runs and whether or not one follows, so one press gives at most
    // one click.
    pressed_ = nullptr;
    Button* released = inSelfOrParents<Button>(topmostTarget(pointer));
    if (pressed && pressed == released && pressed->interactable() && pressed->enabled()) {
      ++buttonClicks_;
      pressed->click();
    }
  }
  // Comes after the press handling, so text typed in the frame of the press goes to the newly
  // focused field.
  if (InputField* field = focused_.get()) {
    if (!field->gameObject().activeInHierarchy()) {
      field->setFocused(false);
      focused_ = nullptr;
    } else {
      if (!Input::inputString().empty()) field->type(Input::inputString());
      if (Input::getKeyDown(Key::Backspace)) field->backspace();
    }
  }
}

bool UiSystem::idle() const {
  // The frame after a release must still run, because that is where pressOverUi_ is cleared.
  if (pressOverUi_ || pressed_.get()) return false;
  const InputField* field = focused_.get();
  return !field || field->gameObject().activeInHierarchy();
}

// Leaves buttonClicks_ alone: listeners compare it with the last value they saw, so it must not go
// back.
void UiSystem::reset() {
  canvases_.clear();
  pressed_ = nullptr;
  focused_ = nullptr;
  keyFocus_ = nullptr;
  pressOverUi_ = false;
}

}  // namespace s3d
