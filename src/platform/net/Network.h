// Where the scripts reach the networking service: the process's current
// room service (an offline one until a real client is installed) and the
// registration of scripts that want its events.
#pragma once

#include "platform/net/RoomService.h"

namespace s3d {

class Script;

class Network {
 public:
  static RoomService& service();
  // Installs the service the game talks to; nullptr returns to offline.
  // The caller keeps ownership and outlives its use.
  static void setService(RoomService* service);

  // The callbacks are delivered while the owning script lives; a target is
  // dropped automatically once its script is destroyed.
  static void addCallbackTarget(Script& owner, RoomCallbacks& callbacks);
  static void removeCallbackTarget(RoomCallbacks& callbacks);

  // Used by services to deliver an event to every registered target, in
  // registration order.
  template <class F>
  static void forEachCallbackTarget(F&& f);
  static std::vector<RoomCallbacks*> callbackTargets();
};

template <class F>
void Network::forEachCallbackTarget(F&& f) {
  for (RoomCallbacks* target : callbackTargets()) f(*target);
}

}  // namespace s3d
