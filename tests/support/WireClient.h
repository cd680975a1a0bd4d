// Test side of the room server: a raw client that speaks the wire messages
// over a real transport on loopback, and a rig that pumps one server loop
// and its clients in the test's own thread on an injected clock.
#pragma once

#include "server/src/RoomLoop.h"
#include "server/wire/Wire.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _ENetHost;
struct _ENetPeer;

namespace s3d::testing {

class WireClient {
 public:
  // localHost: the loopback address to send from ("" for any), so a test
  // can play a second machine.
  WireClient(std::uint16_t port, std::string nickName, std::string version = "0.0.1",
             const std::string& localHost = "");
  ~WireClient();
  WireClient(const WireClient&) = delete;
  WireClient& operator=(const WireClient&) = delete;

  void send(const wire::ClientMessage& message);
  void sendRaw(const std::string& bytes);
  void pump(std::uint32_t waitMs = 0);
  // Vanishes without a word: no disconnect reaches the server.
  void vanish();

  bool welcomed() const { return welcomed_; }
  // Datagrams its transport has read, and whether the server has
  // acknowledged everything it sent reliably.
  std::uint32_t datagramsReceived() const;
  bool allAcknowledged() const;
  bool disconnected() const { return disconnected_; }

  void setPlayer(const std::string& nick, const std::string& version);
  void createRoom(const std::string& name, bool open = true, bool visible = true, int maxPlayers = 2);
  void joinRoom(const std::string& name);
  void joinRandom();
  // Back to a kept seat with its token.
  void rejoin(const std::string& room, const std::string& seatToken);
  void leave(bool becomeInactive = true);
  void loadLevel(int buildIndex);
  void call(const std::string& method, wire::Target target, std::int32_t number = 0, const std::string& text = "");
  void redeem(const std::string& ticket, wire::Request request);
  std::uint16_t port() const { return port_; }
  // The port of a "HOST:PORT" address (0 for none).
  static std::uint16_t portOf(const std::string& address);

  // Messages received and not yet taken, oldest first.
  std::deque<wire::ServerMessage> inbox;
  // Removes and answers the first message of this kind.
  std::optional<wire::ServerMessage> take(wire::ServerMessage::BodyCase kind);
  bool has(wire::ServerMessage::BodyCase kind) const;
  std::vector<wire::RpcCall> calls() const;  // every call in the inbox, in order

  std::string nickName;

 private:
  _ENetHost* host_ = nullptr;
  _ENetPeer* peer_ = nullptr;
  std::string version_;
  std::uint16_t port_ = 0;
  bool welcomed_ = false;
  bool disconnected_ = false;
};

class ServerRig {
 public:
  explicit ServerRig(server::ServerSettings settings = testSettings());
  static server::ServerSettings testSettings();

  server::RoomLoop loop;
  double now = 0;  // the loop's clock; advanced only by the test

  // Connects a client (through `port` when given, else straight to the loop).
  WireClient& connect(const std::string& nickName, const std::string& version = "0.0.1", std::uint16_t port = 0);
  // Pumps the loop and every client until the condition holds or the real
  // time runs out; answers the condition.
  bool pumpUntil(const std::function<bool()>& done, double realSeconds = 3);
  // Pumps a little while (for "nothing arrives" checks).
  void settle(double realSeconds = 0.1);
  void pumpAll(std::uint32_t waitMs = 1);

  // Two new clients, "a" and "b", in the room "pair" that a made, with
  // their inboxes emptied of the joining.
  struct Pair {
    WireClient& a;
    WireClient& b;
  };
  Pair pairInRoom();

  std::vector<std::unique_ptr<WireClient>> clients;
  // Runs with every pump (a relay between a client and the server).
  std::function<void()> alsoPump;
};

}  // namespace s3d::testing
