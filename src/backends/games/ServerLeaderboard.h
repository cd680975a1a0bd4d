// The player's id and the leaderboards kept by a room server, for the game
// services (LocalGamePlatform) when the game is given a server: the id is
// the one the server signs this device in as, and each player's best
// score per board is the server's. Calls wait for the server's answer, on
// the game services' worker, which is then always a thread of its own.
#pragma once

#include "backends/games/GamesStore.h"
#include "backends/net/RecordsLink.h"

#include <memory>

namespace s3d::games {

class ServerLeaderboard final : public ScoreKeeper {
 public:
  explicit ServerLeaderboard(std::shared_ptr<net::RecordsLink> link) : link_(std::move(link)) {}

  std::optional<std::string> playerId(std::string& error) override;
  // The server takes the score for the signed-in player only; `player` must be it.
  bool storeBest(const std::string& board, const std::string& player, const std::string& name, std::int64_t score,
                 std::string& error) override;
  std::optional<std::vector<ScoreRow>> topScores(const std::string& board, int limit, std::string& error) override;

 private:
  std::shared_ptr<net::RecordsLink> link_;
};

}  // namespace s3d::games
