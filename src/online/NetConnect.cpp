#include "online/NetConnect.h"

#include "online/PlayerNickname.h"
#include "platform/log/Log.h"
#include "platform/math/Random.h"
#include "platform/net/Network.h"

using namespace s3d;

NetConnect::NetConnect(GameObject& owner) : Script(owner) {
  registerOperation("connectNow", [this] { connectNow(); });
}

void NetConnect::start() {
  Network::addCallbackTarget(*this, *this);
  if (Network::service().isConnectedAndReady()) {
    // Still connected from an earlier visit: the settings are in place.
    connectedOnce_ = true;
    onConnectedToMaster.raise();
    return;
  }
  connectNow();
}

void NetConnect::onDestroy() { Network::removeCallbackTarget(*this); }

void NetConnect::connectNow() {
  ++attempts_;
  log::info("orvek-- NetConnect: connecting to the room service (attempt {} of {})", attempts_, kConnectAttempts);
  if (!Network::service().connectUsingSettings()) {
    // Refused at once (no address, a connection already under way): the
    // callback below would never come, so count it as a failed attempt.
    OnDisconnected("the room service refused to connect");
  }
}

void NetConnect::OnConnectedToMaster() {
  RoomService& service = Network::service();
  log::info("orvek-- NetConnect: connected to the room service, region \"{}\"", service.cloudRegion());
  attempts_ = 0;
  connectedOnce_ = true;
  service.setAutomaticallySyncScene(true);
  service.setNickName(getRandUserName());
  service.setGameVersion(kGameVersion);
  onConnectedToMaster.raise();
}

void NetConnect::OnDisconnected(const std::string& cause) {
  if (connectedOnce_ && attempts_ == 0) {
    log::warn("orvek-- NetConnect: the connection to the room service dropped: {}", cause);
  } else {
    log::warn("orvek-- NetConnect: connection attempt {} failed: {}", attempts_, cause);
  }
  if (attempts_ < kConnectAttempts) {
    // Real time: the lobby runs at time scale 1, but a wait for a network
    // must not stretch with the game's clock either way.
    invokeRealtime("connectNow", kRetryDelaySeconds);
    return;
  }
  log::error("orvek-- NetConnect: giving up after {} attempts: {}", attempts_, cause);
  onConnectionFailed.raise(cause);
}

std::string NetConnect::getRandUserName() {
  // The name the player chose in the lobby. The game services' name is not
  // used: on a desktop it is the machine's account name, which is neither
  // chosen nor meant for strangers.
  if (std::string chosen = playerNickname::remembered(); !chosen.empty()) return chosen;
  return "Guest_" + std::to_string(Random::range(0, 100));
}
