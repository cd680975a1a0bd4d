// Timed routines: C++20 coroutines that belong to a script and wait on game
// time. A routine runs at once up to its first wait; the engine resumes it
// once per frame, after update, when its wait is over:
//
//   Routine MyScript::blink() {
//     co_await WaitForSeconds{1.3f};   // game seconds; frozen at time scale 0
//     co_await NextFrame{};            // runs even while paused
//     co_await WaitUntil{[&] { return ready; }};  // tested once per frame
//   }
//
// A routine stops when its object is deactivated or destroyed; its frame is
// destroyed then, so locals are released.
#pragma once

#include <coroutine>
#include <functional>
#include <utility>

namespace s3d {

struct WaitForSeconds {
  float seconds;
};
struct NextFrame {};
struct WaitUntil {
  std::function<bool()> condition;
};

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  enum class WaitKind { None, Seconds, NextFrame, Until };

  struct promise_type {
    WaitKind wait = WaitKind::None;
    double resumeAt = 0;  // game time, for Seconds
    long long suspendedFrame = -1;
    std::function<bool()> condition;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    [[noreturn]] void unhandled_exception();

    std::suspend_always await_transform(WaitForSeconds w);
    std::suspend_always await_transform(NextFrame);
    std::suspend_always await_transform(WaitUntil w);
  };

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  // Hands the coroutine over to the engine's routine list.
  Handle release() { return std::exchange(handle_, {}); }
  bool valid() const { return static_cast<bool>(handle_); }

 private:
  Handle handle_;
};

// Identifies a started routine, to stop it alone.
struct RoutineId {
  unsigned long long value = 0;
  explicit operator bool() const { return value != 0; }
};

}  // namespace s3d
