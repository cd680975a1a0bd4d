// A small RAII wrapper over the sqlite3 C API, shared by the stored settings,
// the leaderboard, the cloud JSON store and the room server's storage.
// Nothing here throws: every failure is a return value plus one log line
// naming the operation and SQLite's message. A Database and its Statements
// belong to one thread at a time; callers that share them across threads
// hold their own lock (the connection itself is opened in serialized mode,
// so a slip costs speed, not memory safety).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace s3d::sqlite {

struct OpenOptions {
  bool readOnly = false;
  // Create the file when it does not exist (ignored when readOnly).
  bool create = true;
  // Let the name be a "file:" URI (query parameters such as mode=memory).
  bool uri = false;
  // How long a statement waits for another connection's lock before it
  // fails with SQLITE_BUSY.
  int busyTimeoutMs = 5000;
};

enum class StepResult {
  Row,    // a result row is ready to read through the column readers
  Done,   // the statement ran to completion
  Error,  // failed; logged, and lastError() of the database tells why
};

class Database;

// One prepared statement. Parameter and column indices follow SQLite:
// parameters count from 1, columns from 0. Text and blobs are copied on bind,
// so the caller's buffers may go away before step().
class Statement {
 public:
  Statement() = default;
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // False when preparing failed (the failure was logged).
  bool valid() const { return stmt_ != nullptr; }
  explicit operator bool() const { return valid(); }

  bool bindText(int index, std::string_view value);
  bool bindInt64(int index, int64_t value);
  bool bindDouble(int index, double value);
  bool bindNull(int index);
  bool bindBlob(int index, std::span<const std::byte> value);
  // Index of a named parameter (":key", "@key", "$key", "?NNN"); 0 if absent.
  int parameterIndex(std::string_view name) const;

  StepResult step();
  // Steps until Done; false on an error or when the statement yields a row.
  bool run();
  // Back to the start, keeping the bindings; clearBindings() drops them.
  void reset();
  void clearBindings();

  int columnCount() const;
  std::string columnName(int column) const;
  bool columnIsNull(int column) const;
  std::string columnText(int column) const;  // NULL reads as ""
  int64_t columnInt64(int column) const;     // NULL reads as 0
  double columnDouble(int column) const;     // NULL reads as 0
  std::vector<std::byte> columnBlob(int column) const;

  // The SQL text the statement was prepared from.
  std::string sql() const;

 private:
  friend class Database;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  bool checkBind(int rc, int index, const char* what);

  sqlite3_stmt* stmt_ = nullptr;
};

class Database {
 public:
  Database() = default;
  ~Database();
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens (closing any earlier connection first). ":memory:" gives a private
  // in-memory database. The file's folder must exist.
  bool open(const std::filesystem::path& file, const OpenOptions& options = {});
  // Finalizes nothing for you: statements prepared on this connection must be
  // gone first, or the close is deferred by SQLite until they are.
  void close();
  bool isOpen() const { return db_ != nullptr; }
  const std::filesystem::path& file() const { return file_; }

  // Runs one or more statements with no parameters and no results wanted
  // (schema, pragmas). Never pass text from outside here; bind it instead.
  bool exec(std::string_view sql);
  // Prepares exactly one statement; text after it other than whitespace and
  // semicolons is refused, so a stray second statement cannot hide.
  Statement prepare(std::string_view sql);

  // Transactions. beginImmediate() takes the write lock at once, so a
  // writer never fails halfway through on a lock upgrade.
  bool begin();
  bool beginImmediate();
  bool commit();
  bool rollback();
  bool inTransaction() const;

  int64_t lastInsertRowId() const;
  int changes() const;  // rows changed by the last statement
  std::string lastError() const;
  int lastErrorCode() const;

  // For what the wrapper does not cover. The connection stays owned here.
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::filesystem::path file_;
};

// Begins an immediate transaction on construction and rolls it back on
// destruction unless commit() succeeded.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // False when BEGIN failed; the guard then does nothing.
  bool active() const { return active_; }
  bool commit();
  void rollback();

 private:
  Database& db_;
  bool active_ = false;
};

// Convenience for the common one-value query: the first column of the first
// row, or nothing when there is no row or the statement failed.
std::optional<std::string> queryText(Statement& statement);
std::optional<int64_t> queryInt64(Statement& statement);

}  // namespace s3d::sqlite
