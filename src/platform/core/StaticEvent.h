// A static event: a process-wide list of handlers that any thread may
// subscribe to or unsubscribe from. The list is immutable; every change
// builds a new one and swaps it in by compare-and-swap, retried until it
// succeeds, so a raise always calls a consistent snapshot, in subscription
// order. A handler is matched for removal by its target and method. A
// handler whose target (a scene object or component) has been destroyed is
// skipped.
#pragma once

#include "platform/core/Object.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace s3d {

template <class... Args>
class StaticEvent {
 public:
  // Subscribes target->method. Subscribing the same pair twice adds it twice,
  // as a multicast delegate would.
  template <class T>
  void subscribe(T* target, void (T::*method)(Args...)) {
    add(makeHandler(target, method));
  }
  template <class T>
  void unsubscribe(T* target, void (T::*method)(Args...)) {
    remove(makeKey(target, method));
  }
  // A free handler identified by a key of the caller's choosing.
  void subscribe(const void* key, std::function<void(Args...)> function) {
    Handler h;
    h.key.target = key;
    h.function = std::move(function);
    add(std::move(h));
  }
  void unsubscribe(const void* key) { remove(Key{key, {}}); }

  // Calls every handler of the current snapshot. No handlers: nothing.
  void raise(Args... args) const {
    auto snapshot = list_.load();
    if (!snapshot) return;
    for (const Handler& h : *snapshot) {
      if (h.object.valid() && !resolve(h.object)) continue;
      h.function(args...);
    }
  }

  std::size_t count() const {
    auto snapshot = list_.load();
    return snapshot ? snapshot->size() : 0;
  }
  bool empty() const { return count() == 0; }
  void clear() { list_.store(nullptr); }

 private:
  struct Key {
    const void* target = nullptr;
    std::array<unsigned char, 16> method{};
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Handler {
    Key key;
    Handle object;  // set when the target is an engine object
    std::function<void(Args...)> function;
  };
  using List = std::vector<Handler>;

  template <class T>
  static Key makeKey(T* target, void (T::*method)(Args...)) {
    static_assert(sizeof(method) <= 16, "unexpected member pointer size");
    Key key;
    key.target = target;
    std::memcpy(key.method.data(), &method, sizeof(method));
    return key;
  }
  template <class T>
  static Handler makeHandler(T* target, void (T::*method)(Args...)) {
    Handler h;
    h.key = makeKey(target, method);
    if constexpr (std::is_base_of_v<Object, T>) h.object = target->handle();
    h.function = [target, method](Args... args) { (target->*method)(args...); };
    return h;
  }

  void add(Handler handler) {
    auto current = list_.load();
    for (;;) {
      auto next = std::make_shared<List>(current ? *current : List{});
      next->push_back(handler);
      std::shared_ptr<const List> desired = std::move(next);
      if (list_.compare_exchange_weak(current, desired)) return;
    }
  }
  // Removes the last subscription of the pair, as a multicast delegate does.
  void remove(const Key& key) {
    auto current = list_.load();
    for (;;) {
      if (!current) return;
      auto it = std::find_if(current->rbegin(), current->rend(), [&](const Handler& h) { return h.key == key; });
      if (it == current->rend()) return;
      auto next = std::make_shared<List>(*current);
      next->erase(next->begin() + (std::distance(it, current->rend()) - 1));
      std::shared_ptr<const List> desired;
      if (!next->empty()) desired = std::move(next);
      if (list_.compare_exchange_weak(current, desired)) return;
    }
  }

  std::atomic<std::shared_ptr<const List>> list_;
};

}  // namespace s3d
