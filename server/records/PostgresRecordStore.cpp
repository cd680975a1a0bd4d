#include "server/records/PostgresRecordStore.h"

#include "server/records/Schema.h"

#include <pqxx/pqxx>


namespace s3d::server {
namespace {

// libpq's messages end in a line break; a log line does not.
std::string trimmed(const char* text) {
  std::string s(text);
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Taken by every migration, so servers starting together migrate one at a time.
constexpr std::int64_t kMigrationLock = 0x53334452;  // "S3DR"

}  // namespace

struct PostgresRecordStore::Connection {
  explicit Connection(const std::string& url) : link(url) {}
  pqxx::connection link;
};

PostgresRecordStore::PostgresRecordStore(std::string url) : url_(std::move(url)) {}
PostgresRecordStore::~PostgresRecordStore() = default;

std::string PostgresRecordStore::describe() const { return redactDatabaseUrl(url_); }

bool PostgresRecordStore::connect(std::string& error) {
  if (connection_ && connection_->link.is_open()) return true;
  connection_.reset();
  try {
    connection_ = std::make_unique<Connection>(url_);
    return true;
  } catch (const std::exception& e) {
    error = "PostgreSQL cannot be reached: " + trimmed(e.what());
    return false;
  }
}

bool PostgresRecordStore::transact(const std::string& what, const std::function<void(pqxx::transaction_base&)>& body,
                                   std::string& error) {
  if (!connect(error)) return false;
  try {
    pqxx::work work(connection_->link);
    body(work);
    work.commit();
    return true;
  } catch (const pqxx::broken_connection& e) {
    connection_.reset();  // made again on the next request
    error = what + ": the connection to PostgreSQL broke: " + trimmed(e.what());
  } catch (const std::exception& e) {
    error = what + ": " + trimmed(e.what());
  }
  return false;
}

bool PostgresRecordStore::open(std::string& error) {
  if (!transact("the schema version cannot be read", [&](pqxx::transaction_base& w) {
        w.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
        w.exec(std::string(kCreateVersionTable));
      }, error)) {
    return false;
  }
  const int version = schemaVersion(error);
  if (version < 0) return false;
  if (version > currentSchemaVersion()) {
    error = "the records are at schema version " + std::to_string(version) + ", newer than this server's " +
            std::to_string(currentSchemaVersion()) + "; left untouched";
    return false;
  }
  for (const Migration& m : migrations()) {
    if (m.version <= version) continue;
    if (!transact("schema version " + std::to_string(m.version) + " failed", [&](pqxx::transaction_base& w) {
          w.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
          // Another server may have got here first.
          const pqxx::result now = w.exec("SELECT coalesce(max(version), 0) FROM schema_version");
          if (now[0][0].as<int>() >= m.version) return;
          for (const MigrationStep& step : m.steps) w.exec(std::string(step.forPostgres()));
          w.exec("DELETE FROM schema_version");
          w.exec_params("INSERT INTO schema_version(version) VALUES($1)", m.version);
        }, error)) {
      return false;
    }
  }
  return true;
}

int PostgresRecordStore::schemaVersion(std::string& error) {
  int version = -1;
  if (!transact("the schema version cannot be read", [&](pqxx::transaction_base& w) {
        version = w.exec("SELECT coalesce(max(version), 0) FROM schema_version")[0][0].as<int>();
      }, error)) {
    return -1;
  }
  return version;
}

bool PostgresRecordStore::addPlayer(const PlayerRow& player, const std::string& tokenHash, std::string& error) {
  return transact("the player cannot be stored", [&](pqxx::transaction_base& w) {
    w.exec_params("INSERT INTO players(id, name, token_hash, created) VALUES($1, $2, $3, $4)", player.id, player.name,
                  tokenHash, millisecondsNow());
  }, error);
}

std::optional<PlayerRow> PostgresRecordStore::playerByTokenHash(const std::string& tokenHash, std::string& error) {
  std::optional<PlayerRow> found;
  if (!transact("the players cannot be read", [&](pqxx::transaction_base& w) {
        const pqxx::result r = w.exec_params("SELECT id, name FROM players WHERE token_hash = $1", tokenHash);
        if (!r.empty()) found = PlayerRow{r[0][0].as<std::string>(), r[0][1].as<std::string>()};
      }, error)) {
    return std::nullopt;
  }
  return found;
}

bool PostgresRecordStore::renamePlayer(const std::string& id, const std::string& name, std::string& error) {
  return transact("the player's name cannot be stored", [&](pqxx::transaction_base& w) {
    w.exec_params("UPDATE players SET name = $2 WHERE id = $1", id, name);
  }, error);
}

bool PostgresRecordStore::replaceNode(const std::string& path, const std::vector<records::JsonLeaf>& leaves,
                                      std::string& error) {
  return transact("the records refused the write", [&](pqxx::transaction_base& w) {
    w.exec_params("DELETE FROM nodes WHERE path = $1::text OR (path > ($1::text || '/') AND path < ($1::text || '0'))",
                  path);
    // A leaf above the path turns into an object holding the new node.
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
      w.exec_params("DELETE FROM nodes WHERE path = $1", path.substr(0, slash));
    }
    for (const auto& [leafPath, leafValue] : leaves) {
      w.exec_params("INSERT INTO nodes(path, value) VALUES($1, $2)", leafPath, leafValue);
    }
  }, error);
}

std::optional<std::vector<records::JsonLeaf>> PostgresRecordStore::readNode(const std::string& path,
                                                                            std::string& error) {
  std::vector<records::JsonLeaf> leaves;
  if (!transact("the records refused the read", [&](pqxx::transaction_base& w) {
        const pqxx::result r = w.exec_params(
            "SELECT path, value FROM nodes WHERE path = $1::text OR (path > ($1::text || '/') AND path < ($1::text || "
            "'0')) ORDER BY path",
            path);
        for (const auto& row : r) leaves.emplace_back(row[0].as<std::string>(), row[1].as<std::string>());
      }, error)) {
    return std::nullopt;
  }
  return leaves;
}

std::optional<std::int64_t> PostgresRecordStore::storeBest(const std::string& board, const PlayerRow& player,
                                                           std::int64_t score, std::string& error) {
  std::optional<std::int64_t> best;
  if (!transact("the score cannot be stored", [&](pqxx::transaction_base& w) {
        // `reached` is made later than every other on the board, so equal
        // scores rank in the order they came.
        const pqxx::result r = w.exec_params(
            "INSERT INTO scores(board, player, name, score, reached) "
            "VALUES($1, $2, $3, $4::bigint, GREATEST($5::bigint, "
            "COALESCE((SELECT max(reached) + 1 FROM scores WHERE board = $1), 0))) "
            "ON CONFLICT(board, player) DO UPDATE SET name = excluded.name, "
            "reached = CASE WHEN excluded.score > scores.score THEN excluded.reached ELSE scores.reached END, "
            "score = GREATEST(scores.score, excluded.score) RETURNING score",
            board, player.id, player.name, score, millisecondsNow());
        best = r[0][0].as<std::int64_t>();
      }, error)) {
    return std::nullopt;
  }
  return best;
}

std::optional<std::vector<ScoreRow>> PostgresRecordStore::topScores(const std::string& board, int limit,
                                                                    std::string& error) {
  std::vector<ScoreRow> rows;
  if (!transact("the leaderboard cannot be read", [&](pqxx::transaction_base& w) {
        const pqxx::result r = w.exec_params(
            "SELECT player, name, score FROM scores WHERE board = $1 ORDER BY score DESC, reached ASC, player ASC "
            "LIMIT $2",
            board, limit);
        for (const auto& row : r) {
          rows.push_back({row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<std::int64_t>()});
        }
      }, error)) {
    return std::nullopt;
  }
  return rows;
}

}  // namespace s3d::server
