/*
 * Gives a script its named entry points and its link to the engine's timers and routines.
 * Operations, boolean operations, routines and remote methods each sit in their own map from name
 * to function, filled by the register and add methods and searched by the call methods. An unknown
 * name is logged and answered with false. Invokes and running routines are kept by the Engine,
 * which receives this script with each request to start or stop them.
 */
#include "platform/core/Script.h"

#include "engine/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"

#include <utility>

namespace s3d {

Script::~Script() = default;

bool Script::isActiveAndEnabled() const { return enabled() && gameObject().activeInHierarchy(); }

void Script::setEnabled(bool value) {
  // Setting the same value again tells the engine nothing, so its notifications stand for real
  // changes only.
  if (enabled_ == value) return;
  // Stored before the engine is told, so isActiveAndEnabled() already gives the new answer during
  // both notifications.
  enabled_ = value;
  Engine::get().runningChanged();
  Engine::get().scriptEnabledChanged(*this);
}

void Script::registerOperation(std::string name, std::function<void()> operation) {
  // Registering a name again replaces the earlier operation.
  operations_[std::move(name)] = std::move(operation);
}

bool Script::hasOperation(std::string_view name) const { return operations_.find(name) != operations_.end(); }

void Script::registerOperation(std::string name, std::function<void(bool)> operation) {
  // A separate map from operations_: one name may have both forms, and the presence of the
  // argument in callOperation picks between them.
  boolOperations_[std::move(name)] = std::move(operation);
}

bool Script::hasBoolOperation(std::string_view name) const {
  return boolOperations_.find(name) != boolOperations_.end();
}

bool Script::callOperation(std::string_view name, bool argument) {
  auto it = boolOperations_.find(name);
  if (it == boolOperations_.end()) {
    log::error("{} on \"{}\" has no operation named \"{}\" that takes a boolean", typeName(), gameObject().name(),
               name);
    return false;
  }
  // Copied so that the running function survives if it replaces its own entry.
  auto operation = it->second;
  operation(argument);
  return true;
}

bool Script::callOperation(std::string_view name) {
  auto it = operations_.find(name);
  if (it == operations_.end()) {
    log::error("{} on \"{}\" has no operation named \"{}\"", typeName(), gameObject().name(), name);
    return false;
  }
  // Copy: the operation may register or replace operations while it runs.
  auto operation = it->second;
  operation();
  return true;
}

void Script::invoke(std::string_view name, float delaySeconds) { Engine::get().scheduleInvoke(*this, name, delaySeconds); }
void Script::invokeRealtime(std::string_view name, float delaySeconds) {
  Engine::get().scheduleInvoke(*this, name, delaySeconds, Engine::InvokeClock::Unscaled);
}
void Script::cancelInvoke(std::string_view name) { Engine::get().cancelInvoke(*this, name); }
void Script::cancelInvoke() { Engine::get().cancelAllInvokes(*this); }
bool Script::isInvoking(std::string_view name) const { return Engine::get().isInvoking(*this, name); }

RoutineId Script::startRoutine(Routine routine) { return Engine::get().startRoutine(*this, std::move(routine)); }

bool Script::startRoutine(std::string_view name, Values arguments) {
  auto it = routines_.find(name);
  if (it == routines_.end()) {
    log::error("{} on \"{}\" has no routine named \"{}\"", typeName(), gameObject().name(), name);
    return false;
  }
  // The factory builds the routine from the arguments, and the other overload starts it; the id is
  // reduced to whether it tests true.
  return static_cast<bool>(startRoutine(it->second(std::move(arguments))));
}

void Script::registerRoutine(std::string name, std::function<Routine(Values)> factory) {
  routines_[std::move(name)] = std::move(factory);
}

void Script::stopRoutine(RoutineId id) { Engine::get().stopRoutine(*this, id); }
void Script::stopAllRoutines() { Engine::get().stopAllRoutines(*this); }

void Script::addRemote(std::string name, std::function<bool(const Values&)> handler) {
  remotes_[std::move(name)] = std::move(handler);
}

bool Script::hasRemote(std::string_view name) const { return remotes_.find(name) != remotes_.end(); }

// False covers both an unknown name and arguments the handler turned down; the log tells them
// apart.
bool Script::callRemote(std::string_view name, const Values& arguments, int senderActor) {
  auto it = remotes_.find(name);
  if (it == remotes_.end()) {
    log::error("{} on \"{}\" refused the remote call \"{}\": no such method", typeName(), gameObject().name(), name);
    return false;
  }
  // The copy outlives a change to remotes_ made by the handler itself.
  auto handler = it->second;
  // A remote method may run another call on this script; each sees its own
  // sender, and the outer one's comes back after.
  const int outerSender = std::exchange(remoteSender_, senderActor);
  const bool fitted = handler(arguments);
  remoteSender_ = outerSender;
  if (!fitted) {
    std::string types;
    // The separator is left out while the text is empty, so an int and a float read "int, float".
    for (const Value& v : arguments) types += std::string(types.empty() ? "" : ", ") + valueTypeName(v);
    log::error("{} on \"{}\" refused the remote call \"{}\": arguments ({}) do not fit", typeName(),
               gameObject().name(), name, types);
    return false;
  }
  return true;
}

}  // namespace s3d
