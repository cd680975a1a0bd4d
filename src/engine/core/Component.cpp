/*
 * Forwards to the owner's transform and turns a component's runtime type into a readable name.
 */
#include "platform/core/Component.h"

#include "platform/core/GameObject.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace s3d {

Transform& Component::transform() const { return owner_->transform(); }

std::string Component::typeName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  // The demangler allocates its result with malloc, so free must release it.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  // Strips only a leading prefix: "s3d::Foo" becomes "Foo".
  if (name.rfind("s3d::", 0) == 0) name.erase(0, 5);
  return name;
}

}  // namespace s3d
