/*
 * Keeps a player id and the best score per player and board in SQLite. Each public call first goes
 * through ready(), which opens the database and creates the tables once. Failures come back as
 * false or an empty optional with the reason in `error`.
 */
#include "backends/games/GamesStore.h"

#include <chrono>
#include <random>

#include "engine/storage/DatabaseFile.h"

namespace s3d::games {
namespace {

// Gives "g" and 20 random digits, 21 characters in all. Nothing here checks whether the id is
// already taken.
std::string newPlayerId() {
  std::random_device device;
  std::uniform_int_distribution<int> digit(0, 9);
  std::string id = "g";
  for (int i = 0; i < 20; ++i) id += static_cast<char>('0' + digit(device));
  return id;
}

}  // namespace

// The flag is set only once the tables exist, so a call after a failure starts over from the open.
// With no file the data lives in memory and ends with the connection.
bool GamesStore::ready(std::string& error) {
  if (schemaReady_) return true;
  if (file_.empty()) {
    if (!db_.open(":memory:")) {
      error = "the profile store cannot be opened";
      return false;
    }
  } else {
    storage::DatabaseFileResult opened = storage::openDatabaseFile(db_, file_, "game services");
    if (!opened.opened) {
      error = "the profile store cannot be opened: " + opened.error;
      return false;
    }
  }
  if (!db_.exec("CREATE TABLE IF NOT EXISTS profile(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                "CREATE TABLE IF NOT EXISTS scores(board TEXT NOT NULL, player TEXT NOT NULL, name TEXT NOT NULL,"
                " score INTEGER NOT NULL, updated INTEGER NOT NULL, PRIMARY KEY(board, player));")) {
    error = "the profile store cannot be prepared: " + db_.lastError();
    db_.close();
    return false;
  }
  schemaReady_ = true;
  return true;
}

std::optional<std::string> GamesStore::playerId(std::string& error) {
  if (!ready(error)) return std::nullopt;
  auto select = db_.prepare("SELECT value FROM profile WHERE key = 'playerId'");
  if (auto existing = sqlite::queryText(select)) return existing;
  // One statement makes the id or, when another process made one first,
  // leaves that one; both then read the same id back.
  auto insert = db_.prepare("INSERT INTO profile(key, value) VALUES('playerId', ?1) ON CONFLICT(key) DO NOTHING");
  // The insert also succeeds when a row was already there, so the new id may go unused; the read
  // below decides which one counts.
  if (!insert.bindText(1, newPlayerId()) || !insert.run()) {
    error = "the player profile cannot be written: " + db_.lastError();
    return std::nullopt;
  }
  if (auto made = sqlite::queryText(select)) return made;
  error = "the player profile cannot be read back: " + db_.lastError();
  return std::nullopt;
}

// Keeps the higher score but always takes the new name. With 500 stored, a report of 300 or 500
// changes neither score nor time, so the player keeps their rank among equals; 600 replaces both.
// As for the time, if the board's latest is 1000 and the clock says 990, 1001 is stored; on an
// empty board the clock's value is used.
bool GamesStore::storeBest(const std::string& board, const std::string& player, const std::string& name,
                           std::int64_t score, std::string& error) {
  if (!ready(error)) return false;
  const auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // `updated` orders equal scores: the time a score was reached, made
  // strictly later than every other on the board, so two reports in one
  // millisecond (or a clock set back) still rank in the order they came.
  auto upsert = db_.prepare(
      "INSERT INTO scores(board, player, name, score, updated) "
      "VALUES(?1, ?2, ?3, ?4, max(?5, coalesce((SELECT max(updated) + 1 FROM scores WHERE board = ?1), 0))) "
      "ON CONFLICT(board, player) DO UPDATE SET name = excluded.name, "
      "updated = CASE WHEN excluded.score > score THEN excluded.updated ELSE updated END, "
      "score = max(score, excluded.score)");
  if (upsert.bindText(1, board) && upsert.bindText(2, player) && upsert.bindText(3, name) &&
      upsert.bindInt64(4, score) && upsert.bindInt64(5, now) && upsert.run()) {
    return true;
  }
  error = "the score cannot be stored: " + db_.lastError();
  return false;
}

// Ranks equal scores by who reached them first. A board without scores gives an empty list, not an
// error, and SQLite reads a negative limit as no limit.
std::optional<std::vector<ScoreRow>> GamesStore::topScores(const std::string& board, int limit, std::string& error) {
  if (!ready(error)) return std::nullopt;
  auto select = db_.prepare(
      "SELECT player, name, score FROM scores WHERE board = ?1 ORDER BY score DESC, updated ASC, player ASC LIMIT ?2");
  if (!select.bindText(1, board) || !select.bindInt64(2, limit)) {
    error = "the leaderboard cannot be read: " + db_.lastError();
    return std::nullopt;
  }
  std::vector<ScoreRow> rows;
  for (;;) {
    sqlite::StepResult step = select.step();
    if (step == sqlite::StepResult::Done) break;
    if (step == sqlite::StepResult::Error) {
      error = "the leaderboard cannot be read: " + db_.lastError();
      // Rows read so far are dropped, so a cut-off list is never taken for the full ranking.
      return std::nullopt;
    }
    rows.push_back({select.columnText(0), select.columnText(1), select.columnInt64(2)});
  }
  return rows;
}

}  // namespace s3d::games
