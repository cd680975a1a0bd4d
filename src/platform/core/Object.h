// The base of everything a reference can point at: scene objects and their
// components. Each live object owns a handle (a slot index plus a
// generation); a handle whose object has been destroyed resolves to nothing,
// which is what makes Ref<T> safe to hold across frames and scene loads.
#pragma once

#include <cstdint>

namespace s3d {

struct Handle {
  std::uint32_t index = UINT32_MAX;
  std::uint32_t generation = 0;
  bool valid() const { return index != UINT32_MAX; }
  friend bool operator==(const Handle&, const Handle&) = default;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  Handle handle() const { return handle_; }

 private:
  Handle handle_;
};

// The live object behind a handle, or nullptr once it has been destroyed.
// Safe to call from any thread; the answer may be stale by the time it is
// used off the main thread.
Object* resolve(Handle handle);

}  // namespace s3d
