// The game-services platform as the scripts see it: a local player who
// signs in, a score leaderboard and the platform's own leaderboard screen.
// Completions run on the main thread, between frames, never inside the call
// that asked for them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace s3d {

// How the game's client talks to the platform. The defaults are all the
// game asks for: no saved games, no server codes.
struct ClientConfiguration {
  bool enableSavedGames = false;
  bool requestServerAuthCode = false;
  static ClientConfiguration defaults() { return {}; }
};

class GamePlatform {
 public:
  virtual ~GamePlatform() = default;

  virtual void initialize(const ClientConfiguration& configuration) = 0;
  // The platform's own diagnostic lines in the log.
  virtual void setDebugLogEnabled(bool enabled) = 0;
  // Makes this the platform the game reports to, and answers its handle.
  virtual GamePlatform& activate() = 0;
  // A short text naming the platform, for log lines.
  virtual std::string describe() const = 0;

  // The local player.
  virtual void authenticate(std::function<void(bool success)> done) = 0;
  virtual bool authenticated() const = 0;
  virtual std::string userId() const = 0;
  virtual std::string userName() const = 0;

  // Reports a score for the local player; the board keeps each player's best.
  virtual void reportScore(std::int64_t score, const std::string& leaderboardId,
                           std::function<void(bool success)> done) = 0;
  // Opens the platform's leaderboard screen over the game.
  virtual void showLeaderboard(const std::string& leaderboardId) = 0;
};

}  // namespace s3d
