// The game's connection to the records and the leaderboard a room server
// keeps for signed-in players: its own transport connection, apart from
// the room client's (which lives only while the player is online), run by
// a thread of its own. It connects and signs in on the first request and
// again after a lost connection; requests wait for the sign-in and go out
// in order; a connection idle for a while is closed. The sign-in token the
// server issues on the first sign-in is kept in a file of the data folder,
// readable by this user only, and never written to the log.
#pragma once

#include "server/wire/Wire.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace s3d::net {

struct RecordsLinkConfig {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;  // 0: the server's default port
  // The file that keeps this device's tokens, one per server address; empty:
  // a new player each run.
  std::filesystem::path tokenFile;
  std::string playerName = "Player";
  // A request not answered by then fails.
  double requestSeconds = 10;
  // A connection with nothing to do for this long is closed.
  double idleSeconds = 5;
};

// The file's name inside the data folder.
inline constexpr const char* kServerTokensFile = "server-sign-in.json";

class RecordsLink {
 public:
  explicit RecordsLink(RecordsLinkConfig config);
  ~RecordsLink();  // fails what is still waiting, closes the connection
  RecordsLink(const RecordsLink&) = delete;
  RecordsLink& operator=(const RecordsLink&) = delete;

  // The server's answer to one request (a refusal included), or why there
  // is none (no server, a refused sign-in, a lost connection, a time-out);
  // run on the link's thread.
  using Done = std::function<void(const wire::ServerMessage* answer, const std::string& error)>;
  // Sends a records request (its request id is set here) once signed in.
  void request(wire::ClientMessage message, Done done);
  // The same, waiting for the answer; false with the reason when there is
  // none or the server refused (its message).
  bool call(wire::ClientMessage message, wire::ServerMessage& answer, std::string& error);

  // Connects and signs in when not yet signed in, waiting for it; the
  // player's id, or nothing with the reason.
  std::optional<std::string> signIn(std::string& error);
  // The signed-in player's id; empty before the first sign-in.
  std::string playerId() const;
  std::string describe() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace s3d::net
