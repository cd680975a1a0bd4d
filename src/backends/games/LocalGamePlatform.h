// Our own game-services platform: a local player profile and a score
// leaderboard kept in SQLite, with the platform's own leaderboard screen
// drawn over the game. The player's id is made on the first sign-in and
// kept in the database; the name comes from a setting or, when that is
// empty, from the system account. Sign-in and score reports take a moment
// and complete on the main thread. The leaderboard keeps each player's
// best score.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "backends/ServiceWorker.h"
#include "platform/services/GamePlatform.h"

#include <map>
#include <string>

namespace s3d {

namespace games {
class ScoreKeeper;
}

struct LocalGamePlatformConfig {
  // The profile and leaderboard file; empty keeps them in memory for the run.
  std::filesystem::path databaseFile;
  // Keeps the id and the leaderboards elsewhere instead (a room server).
  std::shared_ptr<games::ScoreKeeper> keeper;
  // The player's name; empty takes the system account's.
  std::string profileName;
  // The delays: the game's own come from its ServiceSettings, their one owner.
  double signInSeconds = 0;
  double reportSeconds = 0;
  // Refuse every sign-in, as when the player cancels it (tests, demos).
  bool refuseSignIn = false;
  int leaderboardRows = 10;
  // The players' names of the leaderboards, by identifier; the screen shows
  // a board's name, never its identifier, which is for machines.
  std::map<std::string, std::string> leaderboardTitles;
  WorkerMode worker = WorkerMode::Thread;
};

// Names of the leaderboard screen's objects, for tests and the front end.
namespace leaderboardscreen {
inline constexpr const char* kObject = "GameServicesLeaderboard";
inline constexpr const char* kCloseButton = "LeaderboardClose";
inline constexpr const char* kRowPrefix = "LeaderboardRow";  // followed by 0, 1, ...
inline constexpr const char* kEmptyText = "No scores yet";
}  // namespace leaderboardscreen

class LocalGamePlatform final : public GamePlatform {
 public:
  explicit LocalGamePlatform(LocalGamePlatformConfig config);
  ~LocalGamePlatform() override;

  void initialize(const ClientConfiguration& configuration) override;
  void setDebugLogEnabled(bool enabled) override;
  GamePlatform& activate() override;
  std::string describe() const override;

  void authenticate(std::function<void(bool success)> done) override;
  bool authenticated() const override;
  std::string userId() const override;
  std::string userName() const override;

  void reportScore(std::int64_t score, const std::string& leaderboardId,
                   std::function<void(bool success)> done) override;
  void showLeaderboard(const std::string& leaderboardId) override;

  // The system account's name, or "Player" when there is none.
  static std::string systemAccountName();

  // Waits until the worker has done everything asked for (tests).
  void drain();

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace s3d
