/*
 * Plays the room for one device by keeping membership, sent calls and loaded levels in memory. A
 * call to all is recorded and, with loopback on, goes through receive(), which posts it to the
 * main thread; deliver() then finds the view and hands the call over. Construction installs the
 * object as the network's service and destruction clears that place, so keep one alive at a time.
 */
#include "support/FakeRoomService.h"

#include "platform/core/MainThread.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/net/Network.h"
#include "platform/net/NetworkView.h"

#include <algorithm>

namespace s3d::testing {
namespace {

void deliver(int viewId, const std::string& method, const Values& arguments, int senderActor) {
  // The view is looked up on delivery, not on posting, so one that is gone by then gives a
  // warning.
  if (NetworkView* view = NetworkView::find(viewId)) {
    view->deliver(method, arguments, senderActor);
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

void FakeRoomService::receive(int viewId, const std::string& method, const Values& arguments, int senderActor) {
  const int sender = senderActor != 0 ? senderActor : otherActor();
  // The task captures copies, because the caller's arguments may no longer exist when it runs.
  MainThread::post([viewId, method, arguments, sender] { deliver(viewId, method, arguments, sender); });
}

RoomInfo FakeRoomService::currentRoom() const {
  RoomInfo room;
  if (!inRoom_) return room;
  room.name = "test";
  room.maxPlayers = 2;
  for (int actor : {1, 2}) {
    PlayerInfo player;
    player.actorNumber = actor;
    player.nickName = actor == localActor() ? nickName_ : "other";
    player.isMasterClient = actor == 1;
    player.isLocal = actor == localActor();
    room.players.push_back(player);
  }
  room.playerCount = static_cast<int>(room.players.size());
  return room;
}

void FakeRoomService::playerLeaves(const std::string& nickName) {
  PlayerInfo player;
  player.nickName = nickName;
  // Only the callbacks hear of the departure; currentRoom() goes on listing both players.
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
  // A call with another target is only recorded.
  if (target == RpcTarget::All && loopback_) receive(viewId, method, arguments, localActor());
}

}  // namespace s3d::testing
