// A scene object's identity on the networking service. Both devices of a
// match build the same scenes, so the same object carries the same view id
// on each; a remote call sent through a view runs the method of that name
// on a script of the same object on the target devices.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Value.h"
#include "platform/net/RoomService.h"

#include <string>
#include <string_view>

namespace s3d {

class NetworkView final : public Component {
 public:
  NetworkView(GameObject& owner, int viewId);
  ~NetworkView() override;

  int viewId() const { return viewId_; }

  // Sends a remote call by method name through the networking service.
  template <class... A>
  void RPC(const std::string& method, RpcTarget target, A&&... arguments) {
    send(method, target, Values{makeValue(std::forward<A>(arguments))...});
  }
  void send(const std::string& method, RpcTarget target, const Values& arguments);

  // A call has arrived: runs it on the first script of this object that
  // registered the method, with the sender's actor number readable there
  // through Script::remoteSenderActor(). False (logged) for an unknown
  // method or arguments that do not fit.
  bool deliver(std::string_view method, const Values& arguments, int senderActor);
  bool deliver(std::string_view method, const Values& arguments) { return deliver(method, arguments, 0); }

  // The live view with this id, or nullptr.
  static NetworkView* find(int viewId);

 protected:
  void attached() override;
  void detaching() override;

 private:
  int viewId_;
};

}  // namespace s3d
