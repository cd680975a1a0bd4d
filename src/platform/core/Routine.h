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
#include <type_traits>
#include <utility>

namespace s3d {

// The awaitables are trivially destructible on purpose: g++ 12 destroys a
// temporary in a co_await operand twice, which is harmless only for such
// types. WaitUntil therefore hands its condition to the routine at once.
struct WaitForSeconds {
  float seconds;
};
struct NextFrame {};

namespace detail {
void stashCondition(std::function<bool()> condition);
std::function<bool()> takeStashedCondition();
}  // namespace detail

struct WaitUntil {
  // A condition written inside the co_await may capture only pointers and
  // references ([this], [&]); one that captures values by copy must be a
  // named lambda, passed by name.
  template <class F>
  explicit WaitUntil(F&& condition) {
    static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
                  "a temporary condition must capture only pointers or references; name the lambda first");
    detail::stashCondition(std::function<bool()>(std::forward<F>(condition)));
  }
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
    std::suspend_always await_transform(WaitUntil);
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
