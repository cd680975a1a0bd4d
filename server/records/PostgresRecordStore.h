// The records in a PostgreSQL database (libpqxx). One connection, made on
// open and made again on the next request after it broke; several servers
// may share the database (migrations take an advisory lock).
#pragma once

#include "server/records/RecordStore.h"

#include <functional>

namespace pqxx {
class transaction_base;
}  // namespace pqxx

namespace s3d::server {

class PostgresRecordStore final : public RecordStore {
 public:
  explicit PostgresRecordStore(std::string url);
  ~PostgresRecordStore() override;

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
  // Runs `body` in one transaction and commits it; false with "what: why"
  // when anything failed (the transaction is then rolled back).
  bool transact(const std::string& what, const std::function<void(pqxx::transaction_base&)>& body, std::string& error);
  bool connect(std::string& error);

  std::string url_;
  struct Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace s3d::server
