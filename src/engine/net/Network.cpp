/*
 * Routes room requests and remote calls to the installed RoomService, or to a built-in offline one
 * while none is installed. One process-wide registry holds that service, the callback targets and
 * the map from view id to NetworkView. An outgoing call goes from a view's send to the current
 * service's rpc; for an incoming one, find turns the id into a view and deliver hands the call to
 * a script on the view's object. A view enters the map in attached and leaves it in detaching, so
 * its id finds it only between the two.
 */
#include "platform/net/Network.h"

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/log/Log.h"
#include "platform/net/NetworkView.h"

#include <algorithm>
#include <map>

namespace s3d {
namespace {

// Until a client is installed the game is offline: nothing connects and
// every request is refused with a log line.
class OfflineService final : public RoomService {
 public:
  bool isConnected() const override { return false; }
  bool isConnectedAndReady() const override { return false; }
  bool connectUsingSettings() override { return refuse("connect"); }
  void disconnect() override {}
  std::string cloudRegion() const override { return {}; }
  // The scene flag, nickname and version are kept even while offline, so reading them back gives
  // what was set. They stay in this object: setService copies none of them to the service it
  // installs.
  void setAutomaticallySyncScene(bool value) override { sync_ = value; }
  bool automaticallySyncScene() const override { return sync_; }
  void setNickName(const std::string& nickName) override { nickName_ = nickName; }
  std::string nickName() const override { return nickName_; }
  void setGameVersion(const std::string& version) override { version_ = version; }
  std::string gameVersion() const override { return version_; }
  int countOfPlayers() const override { return 0; }
  bool joinRandomRoom() override { return refuse("join a random room"); }
  bool createRoom(const std::string&, const RoomOptions&) override { return refuse("create a room"); }
  bool joinRoom(const std::string&) override { return refuse("join a room"); }
  bool leaveRoom(bool) override { return false; }
  bool inRoom() const override { return false; }
  RoomInfo currentRoom() const override { return {}; }
  std::vector<PlayerInfo> playerListOthers() const override { return {}; }
  bool isMasterClient() const override { return false; }
  void loadLevel(int) override { refuse("load a level"); }
  void rpc(int, const std::string& method, RpcTarget, const Values&) override {
    log::warn("remote call \"{}\" dropped: not connected to the networking service", method);
  }

 private:
  bool refuse(const char* what) {
    log::warn("cannot {}: no networking service is installed", what);
    return false;
  }
  bool sync_ = false;
  std::string nickName_;
  std::string version_;
};

struct Registry {
  OfflineService offline;
  // Not owned. Null means that the offline service answers.
  RoomService* current = nullptr;
  struct Target {
    // The handle tells whether the entry is still alive. The raw pointer beside it cannot, so the
    // handle is resolved before the pointer is given out.
    Handle owner;
    RoomCallbacks* callbacks;
  };
  std::vector<Target> targets;
  std::map<int, NetworkView*> views;
};

// Allocated on first use and never deleted, so views and scripts torn down during static
// destruction can still reach it.
Registry& registry() {
  static auto* r = new Registry();
  return *r;
}

}  // namespace

RoomService& Network::service() {
  Registry& r = registry();
  return r.current ? *r.current : r.offline;
}

// Null brings the offline service back, with the settings it had stored. The pointer is kept
// without ownership, so a service must stay alive until it is replaced here. A reference taken
// earlier from service() still means the old one.
void Network::setService(RoomService* service) { registry().current = service; }

void Network::addCallbackTarget(Script& owner, RoomCallbacks& callbacks) {
  auto& targets = registry().targets;
  // A destroyed script's entry goes first: a new script may sit at its
  // address and would otherwise pass for it and never be called.
  std::erase_if(targets, [](const auto& t) { return !resolve(t.owner); });
  // Adding the same callbacks object twice leaves one entry, so it appears once in
  // callbackTargets.
  if (std::any_of(targets.begin(), targets.end(), [&](const auto& t) { return t.callbacks == &callbacks; })) return;
  targets.push_back({owner.handle(), &callbacks});
}

void Network::removeCallbackTarget(RoomCallbacks& callbacks) {
  std::erase_if(registry().targets, [&](const auto& t) { return t.callbacks == &callbacks; });
}

// Drops the entries of destroyed owners, then copies the rest in the order they were added. The
// copy lets a caller walk the list while callbacks add or remove targets, but each pointer is good
// only as long as its owner lives.
std::vector<RoomCallbacks*> Network::callbackTargets() {
  auto& targets = registry().targets;
  std::erase_if(targets, [](const auto& t) { return !resolve(t.owner); });
  std::vector<RoomCallbacks*> out;
  for (const auto& t : targets) out.push_back(t.callbacks);
  return out;
}

NetworkView::NetworkView(GameObject& owner, int viewId) : Component(owner), viewId_(viewId) {}
NetworkView::~NetworkView() = default;

void NetworkView::attached() {
  auto& views = registry().views;
  if (auto it = views.find(viewId_); it != views.end() && it->second != this) {
    log::error("view id {} of \"{}\" is already used by \"{}\"; calls reach the newer one", viewId_,
               gameObject().name(), it->second->gameObject().name());
  }
  views[viewId_] = this;
}

void NetworkView::detaching() {
  auto& views = registry().views;
  // A newer view may have taken the id since. If A and then B attach with id 7, B replaces A, and
  // A's detaching must leave B's entry in place.
  if (auto it = views.find(viewId_); it != views.end() && it->second == this) views.erase(it);
}

NetworkView* NetworkView::find(int viewId) {
  auto& views = registry().views;
  auto it = views.find(viewId);
  return it == views.end() ? nullptr : it->second;
}

void NetworkView::send(const std::string& method, RpcTarget target, const Values& arguments) {
  Network::service().rpc(viewId_, method, target, arguments);
}

// The first script on the object that has the method takes the call, and its result is returned;
// later scripts with the same method are not asked. When none has it, the call is logged and false
// is returned.
bool NetworkView::deliver(std::string_view method, const Values& arguments, int senderActor) {
  for (auto* script : gameObject().getComponents<Script>()) {
    if (script->hasRemote(method)) return script->callRemote(method, arguments, senderActor);
  }
  log::error("remote call \"{}\" for \"{}\" (view {}) from actor {} refused: no script there accepts it", method,
             gameObject().name(), viewId_, senderActor);
  return false;
}

}  // namespace s3d
