/*
 * Keeps players, a tree of JSON leaves and leaderboard scores in one SQLite database, through the
 * single connection db_. open has to succeed first, because it creates the tables the other
 * methods query. Each method prepares its own statements and chains binds and runs with &&, so the
 * first failure skips the rest and ends in failed, which turns the connection's last error into
 * the caller's message. Writes made of several statements run inside a Transaction and count only
 * once its commit succeeds.
 */
#include "server/records/SqliteRecordStore.h"

#include "engine/storage/DatabaseFile.h"
#include "server/records/Schema.h"


namespace s3d::server {
namespace {

// Leaves strictly below a path: [path + "/", path + "0"), since "0" follows "/".
constexpr const char* kBelow = "path > ?1 || '/' AND path < ?1 || '0'";

}  // namespace

// Call it before anything else runs on db_, since lastError describes the connection's latest
// failure. The constant false lets bool methods return it directly; those answering an optional
// ignore it and return nullopt.
bool SqliteRecordStore::failed(std::string& error, const std::string& what) {
  error = what + ": " + db_.lastError();
  return false;
}

std::string SqliteRecordStore::describe() const { return file_.empty() ? "sqlite (in memory)" : "sqlite:" + file_.string(); }

// Brings the database from the version it records to the current one, a transaction per migration.
// A fresh database reads as version 0 and runs migrations 1 and 2; one at version 1 only gains the
// index of version 2.
bool SqliteRecordStore::open(std::string& error) {
  if (file_.empty()) {
    if (!db_.open(":memory:")) return failed(error, "the records cannot be kept in memory");
  } else {
    if (file_.has_parent_path()) {
      std::error_code ignored;  // a folder that cannot be made shows as a failed open
      std::filesystem::create_directories(file_.parent_path(), ignored);
    }
    storage::DatabaseFileResult opened = storage::openDatabaseFile(db_, file_, "records");
    if (!opened.opened) {
      error = "the records file cannot be opened: " + opened.error;
      return false;
    }
  }
  // Has to come before schemaVersion, whose select needs the table to exist.
  if (!db_.exec(kCreateVersionTable)) return failed(error, "the schema version cannot be read");
  const int version = schemaVersion(error);
  if (version < 0) return false;
  if (version > currentSchemaVersion()) {
    error = "the records are at schema version " + std::to_string(version) + ", newer than this server's " +
            std::to_string(currentSchemaVersion()) + "; left untouched";
    return false;
  }
  for (const Migration& m : migrations()) {
    // This version was read outside any transaction, so it only skips work already known to be
    // done; the second read below decides.
    if (m.version <= version) continue;
    sqlite::Transaction transaction(db_);
    if (!transaction.active()) return failed(error, "the schema cannot be migrated");
    // Another server on the same file may have got here first.
    const int now = schemaVersion(error);
    if (now < 0) return false;
    // Leaves the transaction uncommitted, which loses nothing as it has only read.
    if (now >= m.version) continue;
    for (const MigrationStep& step : m.steps) {
      if (!db_.exec(step.sql)) return failed(error, "schema version " + std::to_string(m.version) + " failed");
    }
    // Clearing first keeps a single row in the table. The mark shares the transaction with the
    // steps, so the tables and the recorded version change together.
    auto clear = db_.prepare("DELETE FROM schema_version");
    auto mark = db_.prepare("INSERT INTO schema_version(version) VALUES(?1)");
    if (!clear.run() || !mark.bindInt64(1, m.version) || !mark.run() || !transaction.commit()) {
      return failed(error, "schema version " + std::to_string(m.version) + " cannot be recorded");
    }
  }
  return true;
}

// A table without rows counts as version 0, meaning no migration has run. Since 0 is a real
// answer, an invalid select is told by -1 instead.
int SqliteRecordStore::schemaVersion(std::string& error) {
  auto select = db_.prepare("SELECT max(version) FROM schema_version");
  auto version = sqlite::queryInt64(select);
  if (!select.valid()) {
    failed(error, "the schema version cannot be read");
    return -1;
  }
  return static_cast<int>(version.value_or(0));
}

// The schema makes both id and token_hash unique, so repeating either fails the insert; names may
// repeat.
bool SqliteRecordStore::addPlayer(const PlayerRow& player, const std::string& tokenHash, std::string& error) {
  auto insert = db_.prepare("INSERT INTO players(id, name, token_hash, created) VALUES(?1, ?2, ?3, ?4)");
  if (insert.bindText(1, player.id) && insert.bindText(2, player.name) && insert.bindText(3, tokenHash) &&
      insert.bindInt64(4, millisecondsNow()) && insert.run()) {
    return true;
  }
  return failed(error, "the player cannot be stored");
}

// Nothing is returned both for an unknown hash and for a failed read; only the failure writes to
// error, so a caller telling them apart must pass it in empty. One step is enough because
// token_hash is unique.
std::optional<PlayerRow> SqliteRecordStore::playerByTokenHash(const std::string& tokenHash, std::string& error) {
  auto select = db_.prepare("SELECT id, name FROM players WHERE token_hash = ?1");
  if (!select.bindText(1, tokenHash)) {
    failed(error, "the players cannot be read");
    return std::nullopt;
  }
  switch (select.step()) {
    case sqlite::StepResult::Row: return PlayerRow{select.columnText(0), select.columnText(1)};
    case sqlite::StepResult::Done: return std::nullopt;
    case sqlite::StepResult::Error: break;
  }
  failed(error, "the players cannot be read");
  return std::nullopt;
}

// An id that matches no row is no error to SQLite. Names already copied into scores stay as they
// are until that player's next storeBest on the board.
bool SqliteRecordStore::renamePlayer(const std::string& id, const std::string& name, std::string& error) {
  auto update = db_.prepare("UPDATE players SET name = ?2 WHERE id = ?1");
  if (update.bindText(1, id) && update.bindText(2, name) && update.run()) return true;
  return failed(error, "the player's name cannot be stored");
}

// Replaces everything at and below path with the given leaves, whose paths are stored as given and
// so must be full ones. Writing "a/b" removes "a/b" and "a/b/c" but keeps "a/bc", which sorts
// after "a/b0". An empty list of leaves just deletes the node.
bool SqliteRecordStore::replaceNode(const std::string& path, const std::vector<records::JsonLeaf>& leaves,
                                    std::string& error) {
  sqlite::Transaction transaction(db_);
  if (!transaction.active()) return failed(error, "the records are busy");
  auto removeNode = db_.prepare(std::string("DELETE FROM nodes WHERE path = ?1 OR (") + kBelow + ")");
  bool ok = removeNode.bindText(1, path) && removeNode.run();
  // A leaf above the path turns into an object holding the new node.
  auto removeLeaf = db_.prepare("DELETE FROM nodes WHERE path = ?1");
  // For "a/b/c" this visits "a" and "a/b"; the full path was already deleted above.
  for (std::size_t slash = path.find('/'); ok && slash != std::string::npos; slash = path.find('/', slash + 1)) {
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    removeLeaf.reset();
    ok = removeLeaf.bindText(1, std::string_view(path).substr(0, slash)) && removeLeaf.run();
  }
  auto insert = db_.prepare("INSERT INTO nodes(path, value) VALUES(?1, ?2)");
  for (const auto& [leafPath, leafValue] : leaves) {
    if (!ok) break;
    insert.reset();
    // A path listed twice breaks the primary key, which stops the loop and keeps the commit from
    // being reached.
    ok = insert.bindText(1, leafPath) && insert.bindText(2, leafValue) && insert.run();
  }
  if (!ok || !transaction.commit()) return failed(error, "the records refused the write");
  return true;
}

// A path with nothing stored gives an empty vector; nullopt is kept for failures, and leaves read
// before an error are discarded.
std::optional<std::vector<records::JsonLeaf>> SqliteRecordStore::readNode(const std::string& path, std::string& error) {
  auto select =
      db_.prepare(std::string("SELECT path, value FROM nodes WHERE path = ?1 OR (") + kBelow + ") ORDER BY path");
  if (!select.bindText(1, path)) {
    failed(error, "the records refused the read");
    return std::nullopt;
  }
  std::vector<records::JsonLeaf> leaves;
  for (;;) {
    const sqlite::StepResult step = select.step();
    if (step == sqlite::StepResult::Done) return leaves;
    if (step == sqlite::StepResult::Error) {
      failed(error, "the records refused the read");
      return std::nullopt;
    }
    leaves.emplace_back(select.columnText(0), select.columnText(1));
  }
}

// Answers the best score now kept, which may not be the one reported. With 50 stored, a report of
// 40 or 50 changes only the name and returns 50, while 70 replaces the score and its reached time.
// If the board's latest reached is 1000 and the clock also says 1000, the new one becomes 1001.
std::optional<std::int64_t> SqliteRecordStore::storeBest(const std::string& board, const PlayerRow& player,
                                                         std::int64_t score, std::string& error) {
  // `reached` is the time a score was reached, made later than every other
  // on the board, so two reports in one millisecond still rank in order.
  auto upsert = db_.prepare(
      "INSERT INTO scores(board, player, name, score, reached) "
      "VALUES(?1, ?2, ?3, ?4, max(?5, coalesce((SELECT max(reached) + 1 FROM scores WHERE board = ?1), 0))) "
      "ON CONFLICT(board, player) DO UPDATE SET name = excluded.name, "
      "reached = CASE WHEN excluded.score > scores.score THEN excluded.reached ELSE scores.reached END, "
      "score = CASE WHEN excluded.score > scores.score THEN excluded.score ELSE scores.score END");
  auto best = db_.prepare("SELECT score FROM scores WHERE board = ?1 AND player = ?2");
  sqlite::Transaction transaction(db_);
  if (transaction.active() && upsert.bindText(1, board) && upsert.bindText(2, player.id) &&
      upsert.bindText(3, player.name) && upsert.bindInt64(4, score) && upsert.bindInt64(5, millisecondsNow()) && upsert.run() &&
      best.bindText(1, board) && best.bindText(2, player.id)) {
    // Read before the commit, so the answer is the row this upsert left and no other writer's.
    auto value = sqlite::queryInt64(best);
    if (value && transaction.commit()) return value;
  }
  failed(error, "the score cannot be stored");
  return std::nullopt;
}

// Equal scores rank by who got there first, and the player id settles what remains, so the order
// is fixed. A board without scores gives an empty vector, and SQLite takes a negative limit as no
// limit.
std::optional<std::vector<ScoreRow>> SqliteRecordStore::topScores(const std::string& board, int limit,
                                                                  std::string& error) {
  auto select = db_.prepare(
      "SELECT player, name, score FROM scores WHERE board = ?1 ORDER BY score DESC, reached ASC, player ASC LIMIT ?2");
  if (!select.bindText(1, board) || !select.bindInt64(2, limit)) {
    failed(error, "the leaderboard cannot be read");
    return std::nullopt;
  }
  std::vector<ScoreRow> rows;
  for (;;) {
    const sqlite::StepResult step = select.step();
    if (step == sqlite::StepResult::Done) return rows;
    if (step == sqlite::StepResult::Error) {
      failed(error, "the leaderboard cannot be read");
      return std::nullopt;
    }
    rows.push_back({select.columnText(0), select.columnText(1), select.columnInt64(2)});
  }
}

}  // namespace s3d::server
