// Ref<T>: the reference a script or a static field holds to a scene object
// or a component. It reads as empty once its target is destroyed, so
// `if (GameServiceHandler::instance)` is safe at any time, also after the
// scene that held the target is gone.
#pragma once

#include "platform/core/Object.h"

#include <cstddef>
#include <type_traits>
#include <typeinfo>

namespace s3d {

[[noreturn]] void emptyReferenceUsed(const char* typeName);

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : handle_(target ? target->handle() : Handle{}) {}
  Ref(T& target) : handle_(target.handle()) {}
  template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  // The target, or nullptr once it has been destroyed (or was never set).
  T* get() const {
    Object* object = resolve(handle_);
    return object ? static_cast<T*>(object) : nullptr;
  }
  explicit operator bool() const { return get() != nullptr; }

  // Using an empty reference is a programming error; it is logged with the
  // type's name before the process stops, never silently ignored.
  T* operator->() const {
    T* target = get();
    if (!target) emptyReferenceUsed(typeid(T).name());
    return target;
  }
  T& operator*() const { return *operator->(); }

  Handle handle() const { return handle_; }
  void reset() { handle_ = {}; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  Handle handle_;
};

}  // namespace s3d
