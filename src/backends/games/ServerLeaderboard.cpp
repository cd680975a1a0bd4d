/*
 * Turns the score keeper's calls into requests to the room server and the answers back into ids
 * and rows. Each call blocks until the link has an answer or a reason, and a failure puts the step
 * that failed in front of that reason.
 */
#include "backends/games/ServerLeaderboard.h"

namespace s3d::games {

std::optional<std::string> ServerLeaderboard::playerId(std::string& error) {
  auto id = link_->signIn(error);
  if (!id) error = "the room server's sign-in failed: " + error;
  return id;
}

// The name is not sent here; the link gives the player's name when it signs in.
bool ServerLeaderboard::storeBest(const std::string& board, const std::string& player, const std::string&,
                                  std::int64_t score, std::string& error) {
  wire::ClientMessage m;
  m.mutable_report_score()->set_board(board);
  m.mutable_report_score()->set_score(score);
  m.mutable_report_score()->set_player_id(player);
  wire::ServerMessage answer;
  // An answer of another kind leaves the error untouched, so callers pass an empty one to get the
  // "wrong kind" text.
  if (link_->call(std::move(m), answer, error) && answer.has_score_reported()) return true;
  error = "the room server did not take the score: " + (error.empty() ? std::string("an answer of the wrong kind") : error);
  return false;
}

std::optional<std::vector<ScoreRow>> ServerLeaderboard::topScores(const std::string& board, int limit,
                                                                  std::string& error) {
  wire::ClientMessage m;
  m.mutable_get_scores()->set_board(board);
  m.mutable_get_scores()->set_limit(limit);
  wire::ServerMessage answer;
  if (!link_->call(std::move(m), answer, error) || !answer.has_scores()) {
    error = "the room server's leaderboard cannot be read: " +
            (error.empty() ? std::string("an answer of the wrong kind") : error);
    return std::nullopt;
  }
  std::vector<ScoreRow> rows;
  // Rows keep the server's order.
  for (const auto& r : answer.scores().rows()) rows.push_back({r.player_id(), r.name(), r.score()});
  return rows;
}

}  // namespace s3d::games
