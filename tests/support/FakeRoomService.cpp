#include "support/FakeRoomService.h"

#include "platform/core/MainThread.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/net/Network.h"
#include "platform/net/NetworkView.h"

#include <algorithm>

namespace s3d::testing {
namespace {

void deliver(int viewId, const std::string& method, const Values& arguments) {
  if (NetworkView* view = NetworkView::find(viewId)) {
    view->deliver(method, arguments);
  } else {
    log::warn("fake room service: no view {} here for \"{}\"", viewId, method);
  }
}

}  // namespace

FakeRoomService::FakeRoomService(bool master) : master_(master) { Network::setService(this); }

FakeRoomService::~FakeRoomService() { Network::setService(nullptr); }

int FakeRoomService::sentCount(const std::string& method) const {
  return static_cast<int>(std::count_if(sent_.begin(), sent_.end(), [&](const Sent& s) { return s.method == method; }));
}

void FakeRoomService::receive(int viewId, const std::string& method, const Values& arguments) {
  MainThread::post([viewId, method, arguments] { deliver(viewId, method, arguments); });
}

void FakeRoomService::playerLeaves(const std::string& nickName) {
  PlayerInfo player;
  player.nickName = nickName;
  Network::forEachCallbackTarget([&](RoomCallbacks& target) { target.OnPlayerLeftRoom(player); });
}

bool FakeRoomService::leaveRoom(bool) {
  ++leaves_;
  inRoom_ = false;
  return true;
}

void FakeRoomService::loadLevel(int buildIndex) {
  levels_.push_back(buildIndex);
  SceneManager::loadScene(buildIndex);
}

void FakeRoomService::rpc(int viewId, const std::string& method, RpcTarget target, const Values& arguments) {
  sent_.push_back({viewId, method, target, arguments});
  if (target == RpcTarget::All && loopback_) receive(viewId, method, arguments);
}

}  // namespace s3d::testing
