// The records in an SQLite file (or in memory for a run).
#pragma once

#include "engine/storage/Sqlite.h"
#include "server/records/RecordStore.h"

namespace s3d::server {

// A RecordStore over one SQLite connection. Construction only stores the path; open connects and
// migrates, and must succeed before the other calls. Failures are reported through the error
// argument, together with false, nullopt or -1.
class SqliteRecordStore final : public RecordStore {
 public:
  // An empty path keeps everything in memory.
  explicit SqliteRecordStore(std::filesystem::path file) : file_(std::move(file)) {}

  bool open(std::string& error) override;
  int schemaVersion(std::string& error) override;
  std::string describe() const override;

  bool addPlayer(const PlayerRow& player, const std::string& tokenHash, std::string& error) override;
  std::optional<PlayerRow> playerByTokenHash(const std::string& tokenHash, std::string& error) override;
  bool renamePlayer(const std::string& id, const std::string& name, std::string& error) override;
  bool replaceNode(const std::string& path, const std::vector<records::JsonLeaf>& leaves, std::string& error) override;
  std::optional<std::vector<records::JsonLeaf>> readNode(const std::string& path, std::string& error) override;
  std::optional<std::int64_t> storeBest(const std::string& board, const PlayerRow& player, std::int64_t score,
                                        std::string& error) override;
  std::optional<std::vector<ScoreRow>> topScores(const std::string& board, int limit, std::string& error) override;

 private:
  // Fills error with what and the connection's last message; false in every case.
  bool failed(std::string& error, const std::string& what);

  std::filesystem::path file_;
  // Shared by all methods. In memory mode the records exist only as long as this connection stays
  // open.
  sqlite::Database db_;
};

}  // namespace s3d::server
