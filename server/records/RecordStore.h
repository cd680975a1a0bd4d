// Where the room server keeps players, their records tree and the
// leaderboards: an SQLite file (the default) or a PostgreSQL database.
// Both run the same schema, created and migrated on open (Schema.h), and
// answer the same operations; the request handler sees only this. A store
// belongs to one thread (the records worker). Every value goes to the
// database as a bound parameter.
#pragma once

#include "engine/records/JsonTree.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace s3d::server {

struct PlayerRow {
  std::string id;
  std::string name;
};

struct ScoreRow {
  std::string player;
  std::string name;
  std::int64_t score = 0;
};

class RecordStore {
 public:
  virtual ~RecordStore() = default;

  // Connects and brings the schema to the current version; false with the
  // reason (a newer schema than this server knows is refused, untouched).
  virtual bool open(std::string& error) = 0;
  // The schema version the database holds (after open).
  virtual int schemaVersion(std::string& error) = 0;
  // For log lines: the address without its password.
  virtual std::string describe() const = 0;

  virtual bool addPlayer(const PlayerRow& player, const std::string& tokenHash, std::string& error) = 0;
  // The player whose token hashes to this; nothing (and no error) when none.
  virtual std::optional<PlayerRow> playerByTokenHash(const std::string& tokenHash, std::string& error) = 0;
  virtual bool renamePlayer(const std::string& id, const std::string& name, std::string& error) = 0;

  // Replaces the node at `path` (every leaf at or below it, and any leaf
  // above it, which becomes an object) with `leaves`, in one transaction.
  virtual bool replaceNode(const std::string& path, const std::vector<records::JsonLeaf>& leaves,
                           std::string& error) = 0;
  // The leaf at `path`, or every leaf below it; empty when there is none.
  virtual std::optional<std::vector<records::JsonLeaf>> readNode(const std::string& path, std::string& error) = 0;

  // Keeps the player's best on the board and answers it; a lower score
  // changes nothing but the name.
  virtual std::optional<std::int64_t> storeBest(const std::string& board, const PlayerRow& player, std::int64_t score,
                                                std::string& error) = 0;
  // Highest first; equal scores in the order they were reached.
  virtual std::optional<std::vector<ScoreRow>> topScores(const std::string& board, int limit, std::string& error) = 0;
};

// The store at a database address: "sqlite:FILE" (relative to dataDir
// unless absolute; "sqlite::memory:" for a run in memory) or a
// "postgresql://" / "postgres://" URL. Nothing, with the reason, for any
// other address. The store is not open yet.
std::unique_ptr<RecordStore> makeRecordStore(const std::string& url, const std::filesystem::path& dataDir,
                                             std::string& error);

// The wall clock in milliseconds, for the stores' time stamps.
std::int64_t millisecondsNow();

// The address as a log line may show it: a password in the user part or
// in a "password=" parameter is replaced with "***".
std::string redactDatabaseUrl(const std::string& url);

}  // namespace s3d::server
