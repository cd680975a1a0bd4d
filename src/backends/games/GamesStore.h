// The local game services' file: the player's profile (a stable id made on
// the first sign-in) and the leaderboards (each player's best score). Used
// from one thread at a time (the game services' worker); several processes
// may share one file: the id is made in one atomic step, so two first
// starts on one data folder agree on it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/Sqlite.h"

namespace s3d::games {

// The file's name inside the data folder.
inline constexpr const char* kDatabaseFileName = "game-services.db";

struct ScoreRow {
  std::string player;
  std::string name;
  std::int64_t score = 0;
};

// Where the game services keep the player's id and the leaderboards: the
// local file (GamesStore) or a room server (ServerLeaderboard). Used from
// the game services' worker, one call at a time.
class ScoreKeeper {
 public:
  virtual ~ScoreKeeper() = default;
  // The player's id, made when there is none yet.
  virtual std::optional<std::string> playerId(std::string& error) = 0;
  // Keeps the player's best score on the board.
  virtual bool storeBest(const std::string& board, const std::string& player, const std::string& name,
                         std::int64_t score, std::string& error) = 0;
  // The best `limit` rows of the board, highest first.
  virtual std::optional<std::vector<ScoreRow>> topScores(const std::string& board, int limit, std::string& error) = 0;
};

class GamesStore final : public ScoreKeeper {
 public:
  // An empty path keeps everything in memory.
  explicit GamesStore(std::filesystem::path file) : file_(std::move(file)) {}

  // Opens the file and its tables on first use; false with the reason.
  bool ready(std::string& error);

  // The player's id, made and stored when there is none yet.
  std::optional<std::string> playerId(std::string& error) override;

  // Keeps the player's best score on the board. Among equal scores the one
  // reached first ranks first; reporting a score that is not higher changes
  // nothing, so it never moves a player back.
  bool storeBest(const std::string& board, const std::string& player, const std::string& name, std::int64_t score,
                 std::string& error) override;

  // The best `limit` rows of the board, highest first.
  std::optional<std::vector<ScoreRow>> topScores(const std::string& board, int limit, std::string& error) override;

 private:
  std::filesystem::path file_;
  sqlite::Database db_;
  bool schemaReady_ = false;
};

}  // namespace s3d::games
