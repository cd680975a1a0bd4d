/*
 * Collects input events from InputQueue and turns them, once a frame, into the state that Input's
 * questions read. push adds events under the mutex; beginFrame takes the whole batch and applies
 * it in order, so answers stay the same until its next call. Only the queue and its counter are
 * meant for other threads: the remaining state is read without the lock, so beginFrame, reset and
 * the questions belong on one thread. The `still` flag lets idle frames skip nearly all the work.
 */
#include "platform/input/Input.h"

#include "engine/input/InputQueue.h"
#include "engine/input/InputState.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace s3d {
namespace {

// One pixel of pointer movement is a tenth of an axis unit.
constexpr float kAxisUnitsPerPixel = 0.1f;

// `held` lasts from press to release over many frames; `down` and `up` mark the change and are
// cleared by the next beginFrame that does any work.
struct ButtonState {
  bool held = false;
  bool down = false;
  bool up = false;
};

struct ButtonEvent {
  std::string name;
  bool pressed;
};
struct KeyEvent {
  Key key;
  bool pressed;
};
struct PointerEvent {
  Vec2 position;
};
struct PointerLiftEvent {};
struct AxisEvent {
  std::string name;
  float value;
};
struct TextEvent {
  std::string utf8;
};
using Event = std::variant<ButtonEvent, KeyEvent, PointerEvent, PointerLiftEvent, AxisEvent, TextEvent>;

struct State {
  std::mutex mutex;
  std::vector<Event> queue;
  // The queue's length, written under the mutex: the frame's questions
  // whether anything came read it without taking the lock.
  std::atomic<std::size_t> queued{0};
  // std::less<> lets find take a string_view without building a std::string for each question.
  std::map<std::string, ButtonState, std::less<>> buttons;
  std::array<ButtonState, static_cast<std::size_t>(Key::Count)> keys{};
  Vec2 pointer{0, 0};
  Vec2 pointerLastFrame{0, 0};
  bool pointerLifted = false;
  std::map<std::string, float, std::less<>> axisOverrides;
  // Not cleared by reset, so an unknown axis is logged once in the life of the process.
  std::set<std::string, std::less<>> unknownAxesLogged;
  std::string typed;
  // Set at the end of beginFrame: nothing held, pressed, released, typed or
  // moved; the state only changes there (and in reset), so quiet() need not
  // walk it again each time it is asked.
  bool still = true;
};

// Allocated once and never deleted, so calls made while static objects are being destroyed still
// find it.
State& state() {
  static State* s = new State();
  return *s;
}

// Only a real change sets a mark: a repeated press of a held key does nothing, nor does a release
// without a press. A press and release in one batch leave held false with down and up both true.
void apply(ButtonState& b, bool pressed) {
  if (pressed && !b.held) {
    b.held = true;
    b.down = true;
  } else if (!pressed && b.held) {
    b.held = false;
    b.up = true;
  }
}

const char* mouseButtonName(int button) {
  switch (button) {
    case 0: return "Fire1";
    case 1: return "Fire2";
    case 2: return "Fire3";
    default: return nullptr;
  }
}

// The counter is stored while the lock is held, so it cannot fall out of step with the queue when
// several threads push.
void push(Event e) {
  std::lock_guard lock(state().mutex);
  state().queue.push_back(std::move(e));
  state().queued.store(state().queue.size(), std::memory_order_release);
}

// Null for a name that no event has used. find, unlike operator[], adds no entry, so asking about
// unknown names does not grow the map.
const ButtonState* findButton(std::string_view name) {
  auto& buttons = state().buttons;
  auto it = buttons.find(name);
  return it == buttons.end() ? nullptr : &it->second;
}

// Entry i names the Key whose value is i, and both lookups below depend on that order. A new Key
// needs its name at the same position; one name too few would leave a null pointer at the end.
constexpr std::array<const char*, static_cast<std::size_t>(Key::Count)> kKeyNames = {
    "escape", "space", "return", "backspace", "tab", "w",  "a",    "s",    "d",
    "q",      "e",     "r",      "p",         "m",   "up", "down", "left", "right"};

}  // namespace

namespace input {

void beginFrame() {
  State& s = state();
  // Nothing came and nothing was going on: the frame's state is the last
  // one's, which there is no need to clear again.
  if (s.still && s.queued.load(std::memory_order_acquire) == 0) return;
  // The swap keeps the lock short, so pushing threads do not wait while events are applied. An
  // event pushed after it belongs to the next frame.
  std::vector<Event> events;
  {
    std::lock_guard lock(s.mutex);
    events.swap(s.queue);
    s.queued.store(0, std::memory_order_release);
  }
  // Clearing comes before applying, or this batch's own marks would be lost. `held` is left alone,
  // as it carries over.
  for (auto& [name, b] : s.buttons) b.down = b.up = false;
  for (auto& k : s.keys) k.down = k.up = false;
  s.axisOverrides.clear();
  s.typed.clear();
  // Taken before the batch, so the frame's movement covers all its pointer events: from x 100
  // through 130 to 150 it is 50 pixels.
  s.pointerLastFrame = s.pointer;
  for (const Event& e : events) {
    if (auto* b = std::get_if<ButtonEvent>(&e)) {
      apply(s.buttons[b->name], b->pressed);
    } else if (auto* k = std::get_if<KeyEvent>(&e)) {
      apply(s.keys[static_cast<std::size_t>(k->key)], k->pressed);
    } else if (auto* p = std::get_if<PointerEvent>(&e)) {
      s.pointer = p->position;
      s.pointerLifted = false;
    } else if (std::holds_alternative<PointerLiftEvent>(e)) {
      s.pointerLifted = true;
    } else if (auto* a = std::get_if<AxisEvent>(&e)) {
      s.axisOverrides[a->name] = a->value;
    } else if (auto* t = std::get_if<TextEvent>(&e)) {
      s.typed += t->utf8;
    }
  }
  // down and up count as well as held: after a tap within one batch nothing is held, yet the next
  // frame must run in full to clear the marks. A lifted pointer does not count, since its flag
  // lasts until the pointer moves and needs no clearing.
  s.still = s.axisOverrides.empty() && s.typed.empty() && s.pointer == s.pointerLastFrame &&
            std::none_of(s.buttons.begin(), s.buttons.end(),
                         [](const auto& b) { return b.second.held || b.second.down || b.second.up; }) &&
            std::none_of(s.keys.begin(), s.keys.end(), [](const ButtonState& k) { return k.held || k.down || k.up; });
}

bool quiet() {
  State& s = state();
  return s.queued.load(std::memory_order_acquire) == 0 && s.still;
}

bool still() { return state().still; }

bool pointerLifted() { return state().pointerLifted; }

// Waiting events are dropped too, so none from before the reset shows up in the next frame. Held
// buttons are forgotten without an `up`, and their later release is ignored by apply.
void reset() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.queue.clear();
  s.queued.store(0, std::memory_order_release);
  s.buttons.clear();
  s.keys = {};
  s.pointer = s.pointerLastFrame = {0, 0};
  s.pointerLifted = false;
  s.axisOverrides.clear();
  s.typed.clear();
  s.still = true;
}

}  // namespace input

const char* keyName(Key key) {
  const auto i = static_cast<std::size_t>(key);
  // Key::Count and anything beyond it have no name and give "unknown" instead of reading past the
  // table.
  return i < kKeyNames.size() ? kKeyNames[i] : "unknown";
}

// The match is exact, in lower case; `out` is left as it was when no name fits.
bool keyFromName(std::string_view name, Key& out) {
  for (std::size_t i = 0; i < kKeyNames.size(); ++i) {
    if (name == kKeyNames[i]) {
      out = static_cast<Key>(i);
      return true;
    }
  }
  return false;
}

// A still frame holds, presses and releases nothing: no button needs to be
// looked up by its name (several scripts and systems ask every frame).
bool Input::getButtonDown(std::string_view button) {
  if (state().still) return false;
  const ButtonState* b = findButton(button);
  return b && b->down;
}
bool Input::getButton(std::string_view button) {
  if (state().still) return false;
  const ButtonState* b = findButton(button);
  return b && b->held;
}
bool Input::getButtonUp(std::string_view button) {
  if (state().still) return false;
  const ButtonState* b = findButton(button);
  return b && b->up;
}
bool Input::getMouseButtonDown(int button) {
  const char* name = mouseButtonName(button);
  // Mouse buttons other than 0 to 2 have no name and read as not pressed.
  return name && getButtonDown(name);
}
bool Input::getMouseButton(int button) {
  const char* name = mouseButtonName(button);
  return name && getButton(name);
}
bool Input::getMouseButtonUp(int button) {
  const char* name = mouseButtonName(button);
  return name && getButtonUp(name);
}
// at() throws std::out_of_range for a value outside the table, such as Key::Count.
bool Input::getKeyDown(Key key) { return state().keys.at(static_cast<std::size_t>(key)).down; }
bool Input::getKey(Key key) { return state().keys.at(static_cast<std::size_t>(key)).held; }
bool Input::getKeyUp(Key key) { return state().keys.at(static_cast<std::size_t>(key)).up; }
Vec2 Input::mousePosition() { return state().pointer; }
// The reference is to the live string, which beginFrame clears and refills; copy it to keep the
// text beyond this frame.
const std::string& Input::inputString() { return state().typed; }

// An override wins even over the mouse axes. Without one, a pointer going from x 100 to 130 in a
// frame gives 30 * 0.1 = 3 for "Mouse X".
float Input::getAxis(std::string_view axis) {
  State& s = state();
  if (auto it = s.axisOverrides.find(axis); it != s.axisOverrides.end()) return it->second;
  if (axis == "Mouse X") return (s.pointer.x - s.pointerLastFrame.x) * kAxisUnitsPerPixel;
  if (axis == "Mouse Y") return (s.pointer.y - s.pointerLastFrame.y) * kAxisUnitsPerPixel;
  // insert reports true only for a name not seen before, so an axis asked for every frame does not
  // flood the log.
  if (s.unknownAxesLogged.insert(std::string(axis)).second) log::warn("there is no input axis named \"{}\"", axis);
  return 0;
}

// These calls only queue; nothing they send is visible to Input before the next beginFrame.
void InputQueue::buttonDown(const std::string& name) { push(ButtonEvent{name, true}); }
void InputQueue::buttonUp(const std::string& name) { push(ButtonEvent{name, false}); }
void InputQueue::mouseDown(int button) {
  // A button number without a name is dropped here and queues nothing.
  if (const char* name = mouseButtonName(button)) push(ButtonEvent{name, true});
}
void InputQueue::mouseUp(int button) {
  if (const char* name = mouseButtonName(button)) push(ButtonEvent{name, false});
}
void InputQueue::keyDown(Key key) { push(KeyEvent{key, true}); }
void InputQueue::keyUp(Key key) { push(KeyEvent{key, false}); }
void InputQueue::pointerMoved(Vec2 screenPosition) { push(PointerEvent{screenPosition}); }
void InputQueue::pointerLifted() { push(PointerLiftEvent{}); }
void InputQueue::text(const std::string& utf8) { push(TextEvent{utf8}); }
void InputQueue::setAxis(const std::string& name, float value) { push(AxisEvent{name, value}); }

}  // namespace s3d
