/*
 * Drives a room server from inside a test: real ENet clients on loopback exchange wire messages
 * with one server loop, all in the calling thread. Nothing moves unless something pumps, so sends
 * only queue, and replies reach a client's inbox during its own pump. The rig's pumpUntil()
 * repeats pumpAll() until a condition over that state holds. Timeouts there run on real time,
 * while the loop is handed the rig's own clock.
 */
#include "support/WireClient.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace s3d::testing {

WireClient::WireClient(std::uint16_t port, std::string nick, std::string version, const std::string& localHost)
    : nickName(std::move(nick)), port_(port) {
  wire::initTransport();
  ENetAddress local{};
  if (!localHost.empty()) enet_address_set_host_ip(&local, localHost.c_str());
  // A null address lets ENet bind any interface; otherwise the port stays 0, so the system picks a
  // free one. The host has one peer slot and one channel.
  host_ = enet_host_create(localHost.empty() ? nullptr : &local, 1, 1, 0, 0);
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = port;
  // This only starts the handshake. It completes during later pump() calls, where the connect
  // event sends the nickname and version.
  peer_ = enet_host_connect(host_, &address, 1, 0);
  wire::setPeerTimeouts(peer_, 500, 4000, 5500);
  version_ = std::move(version);
}

WireClient::~WireClient() {
  if (host_ != nullptr) {
    // Must come before the host is destroyed, since the peer's memory belongs to the host.
    if (peer_ != nullptr) enet_peer_disconnect_now(peer_, wire::kLeavingDisconnect);
    enet_host_destroy(host_);
  }
}

void WireClient::vanish() {
  enet_host_destroy(host_);
  // Both pointers are cleared because the peer went with its host. Later sends and pumps then do
  // nothing, and the destructor sends no disconnect.
  host_ = nullptr;
  peer_ = nullptr;
}

std::uint32_t WireClient::datagramsReceived() const { return host_ != nullptr ? host_->totalReceivedPackets : 0; }

bool WireClient::allAcknowledged() const {
  // The first list holds reliable commands sent but not yet acknowledged, the second those still
  // queued. After vanish() the answer is false.
  return peer_ != nullptr && enet_list_empty(&peer_->sentReliableCommands) && enet_list_empty(&peer_->outgoingCommands);
}

void WireClient::send(const wire::ClientMessage& message) { sendRaw(message.SerializeAsString()); }

void WireClient::sendRaw(const std::string& bytes) {
  if (peer_ != nullptr) wire::sendReliable(peer_, bytes);
}

void WireClient::pump(std::uint32_t waitMs) {
  if (host_ == nullptr) return;
  ENetEvent event;
  // Only this first call may wait; the later ones pass 0 to drain what is ready. Zero (nothing
  // left) or a negative result (an error) ends the loop.
  int result = enet_host_service(host_, &event, waitMs);
  while (result > 0) {
    if (event.type == ENET_EVENT_TYPE_CONNECT) {
      setPlayer(nickName, version_);
    } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
      wire::ServerMessage message;
      EXPECT_TRUE(wire::decode(event.packet->data, event.packet->dataLength, message)) << "the server sent garbage";
      if (message.has_welcome()) welcomed_ = true;
      // A message that fails to decode marks the test failed but is still queued here.
      inbox.push_back(std::move(message));
      enet_packet_destroy(event.packet);
    } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
      disconnected_ = true;
    }
    result = enet_host_service(host_, &event, 0);
  }
  // Sends what was queued, including the set_player from the loop above, without waiting for the
  // next pump.
  enet_host_flush(host_);
}

void WireClient::setPlayer(const std::string& nick, const std::string& version) {
  wire::ClientMessage m;
  m.mutable_set_player()->set_nick_name(nick);
  m.mutable_set_player()->set_game_version(version);
  send(m);
}

void WireClient::createRoom(const std::string& name, bool open, bool visible, int maxPlayers) {
  wire::ClientMessage m;
  auto* c = m.mutable_create_room();
  c->set_name(name);
  c->set_is_open(open);
  c->set_is_visible(visible);
  c->set_max_players(maxPlayers);
  send(m);
}

void WireClient::joinRoom(const std::string& name) {
  wire::ClientMessage m;
  m.mutable_join_room()->set_name(name);
  send(m);
}

void WireClient::rejoin(const std::string& room, const std::string& seatToken) {
  wire::ClientMessage m;
  m.mutable_rejoin()->set_name(room);
  m.mutable_rejoin()->set_seat_token(seatToken);
  send(m);
}

void WireClient::joinRandom() {
  wire::ClientMessage m;
  // The request has no fields to set, so this call alone marks it as present in the message.
  m.mutable_join_random();
  send(m);
}

void WireClient::leave(bool becomeInactive) {
  wire::ClientMessage m;
  m.mutable_leave_room()->set_become_inactive(becomeInactive);
  send(m);
}

void WireClient::loadLevel(int buildIndex) {
  wire::ClientMessage m;
  m.mutable_load_level()->set_build_index(buildIndex);
  send(m);
}

void WireClient::call(const std::string& method, wire::Target target, std::int32_t number, const std::string& text) {
  wire::ClientMessage m;
  auto* r = m.mutable_rpc();
  r->set_view_id(7);
  r->set_method(method);
  r->set_target(target);
  r->add_args()->set_int_value(number);
  r->add_args()->set_string_value(text);
  r->add_args()->set_bool_value(true);
  send(m);
}

void WireClient::redeem(const std::string& ticket, wire::Request request) {
  wire::ClientMessage m;
  m.mutable_redeem()->set_ticket(ticket);
  m.mutable_redeem()->set_request(request);
  send(m);
}

std::uint16_t WireClient::portOf(const std::string& address) {
  const auto colon = address.rfind(':');
  if (colon == std::string::npos) return 0;
  return static_cast<std::uint16_t>(std::atoi(address.c_str() + colon + 1));
}

std::optional<wire::ServerMessage> WireClient::take(wire::ServerMessage::BodyCase kind) {
  for (auto it = inbox.begin(); it != inbox.end(); ++it) {
    if (it->body_case() == kind) {
      // Moved out before the erase invalidates the iterator; the other messages keep their order.
      wire::ServerMessage m = std::move(*it);
      inbox.erase(it);
      return m;
    }
  }
  return std::nullopt;
}

bool WireClient::has(wire::ServerMessage::BodyCase kind) const {
  for (const auto& m : inbox) {
    if (m.body_case() == kind) return true;
  }
  return false;
}

std::vector<wire::RpcCall> WireClient::calls() const {
  std::vector<wire::RpcCall> out;
  for (const auto& m : inbox) {
    if (m.has_rpc_call()) out.push_back(m.rpc_call());
  }
  return out;
}

server::ServerSettings ServerRig::testSettings() {
  server::ServerSettings s;
  s.region = "test";
  s.maxClients = 64;
  // Every test client sends from loopback.
  s.maxPeersPerAddress = 4095;
  return s;
}

ServerRig::ServerRig(server::ServerSettings settings) : loop(std::move(settings)) {
  EXPECT_TRUE(loop.listen(0, "127.0.0.1"));
}

WireClient& ServerRig::connect(const std::string& nickName, const std::string& version, std::uint16_t port) {
  // Held by pointer, so references returned earlier stay valid when the vector grows.
  clients.push_back(std::make_unique<WireClient>(port != 0 ? port : loop.port(), nickName, version));
  WireClient& c = *clients.back();
  EXPECT_TRUE(pumpUntil([&] { return c.welcomed(); })) << nickName << " was not welcomed";
  pumpUntil([] { return false; }, 0.02);  // let the client's settings arrive
  c.take(wire::ServerMessage::kWelcome);
  return c;
}

void ServerRig::pumpAll(std::uint32_t waitMs) {
  loop.pump(now, 0);
  // Clients run after the loop's first pump, so they can read what it just sent; the closing pump
  // waits for their answers. Neither advances the rig's clock.
  for (auto& c : clients) c->pump(0);
  if (alsoPump) alsoPump();
  if (waitMs > 0) loop.pump(now, waitMs);
}

bool ServerRig::pumpUntil(const std::function<bool()>& done, double realSeconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
  // The condition is tested before the deadline, so one that already holds succeeds without
  // pumping.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    pumpAll(1);
  }
  return true;
}

void ServerRig::settle(double realSeconds) { pumpUntil([] { return false; }, realSeconds); }

ServerRig::Pair ServerRig::pairInRoom() {
  using K = wire::ServerMessage;
  WireClient& a = connect("a");
  WireClient& b = connect("b");
  a.createRoom("pair");
  EXPECT_TRUE(pumpUntil([&] { return a.has(K::kJoined); }));
  b.joinRoom("pair");
  // Waiting for a's notice too keeps it from arriving after the inboxes are cleared.
  EXPECT_TRUE(pumpUntil([&] { return b.has(K::kJoined) && a.has(K::kPlayerEntered); }));
  a.inbox.clear();
  b.inbox.clear();
  return {a, b};
}

}  // namespace s3d::testing
