/*
 * Runs SQL through the sqlite3 C API and owns the raw connection and statement handles.
 * Database::open() makes the connection, prepare() hands out Statements on it, and each Statement
 * goes through a cycle: bind, step, read the columns, reset. The column readers copy from the
 * current row, so they have to run before reset(). Transaction sends its BEGIN, COMMIT and
 * ROLLBACK through a Database it only refers to, so that Database must outlive it. SQLite keeps
 * one error message per connection, so it is read before another call can replace it.
 */
#include "engine/storage/Sqlite.h"

#include "platform/log/Log.h"

#include <sqlite3.h>

#include <utility>

namespace s3d::sqlite {
namespace {

// The connection's message is specific but belongs to its latest call. With no connection, the
// generic text for rc is all there is.
std::string messageOf(sqlite3* db, int rc) {
  if (db != nullptr) return sqlite3_errmsg(db);
  return sqlite3_errstr(rc);
}

void logFailure(sqlite3* db, int rc, std::string_view what, std::string_view detail = {}) {
  if (detail.empty()) {
    log::error("sqlite: {} failed ({}): {}", what, rc, messageOf(db, rc));
  } else {
    log::error("sqlite: {} failed ({}): {} [{}]", what, rc, messageOf(db, rc), detail);
  }
}

// Decides whether prepare() was given a single statement. For "SELECT 1; SELECT 2" the tail starts
// after the first semicolon: the space passes, the S answers false. A trailing SQL comment is
// refused too, since '-' is not on the list.
bool onlyTrailingNoise(const char* tail, const char* end) {
  for (const char* p = tail; p != nullptr && p < end; ++p) {
    char c = *p;
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != ';') return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- Statement

Statement::~Statement() {
  if (stmt_ != nullptr) sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  // Without this test a self-move would finalize the handle and then store the dead pointer back.
  if (this != &other) {
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

// Shared ending of the bind methods, which have already ruled out a null stmt_. An index outside
// the statement's parameters arrives here as an error code, as does binding a statement that was
// stepped but not reset.
bool Statement::checkBind(int rc, int index, const char* what) {
  if (rc == SQLITE_OK) return true;
  logFailure(sqlite3_db_handle(stmt_), rc, what, fmt::format("parameter {} of: {}", index, sql()));
  return false;
}

bool Statement::bindText(int index, std::string_view value) {
  if (stmt_ == nullptr) return false;
  // SQLITE_TRANSIENT: SQLite copies, so the view may die before step().
  int rc = sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  return checkBind(rc, index, "bind text");
}

bool Statement::bindInt64(int index, int64_t value) {
  if (stmt_ == nullptr) return false;
  return checkBind(sqlite3_bind_int64(stmt_, index, value), index, "bind int64");
}

bool Statement::bindDouble(int index, double value) {
  if (stmt_ == nullptr) return false;
  return checkBind(sqlite3_bind_double(stmt_, index, value), index, "bind double");
}

bool Statement::bindNull(int index) {
  if (stmt_ == nullptr) return false;
  return checkBind(sqlite3_bind_null(stmt_, index), index, "bind null");
}

bool Statement::bindBlob(int index, std::span<const std::byte> value) {
  if (stmt_ == nullptr) return false;
  // A zero-length blob with a null pointer would bind NULL; zeroblob keeps it a blob.
  int rc = value.empty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                         : sqlite3_bind_blob64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT);
  return checkBind(rc, index, "bind blob");
}

// The name includes its prefix character. The copy supplies the terminating zero a string_view may
// lack. The 0 for an unknown name is no valid index, so a bind using it fails and is logged.
int Statement::parameterIndex(std::string_view name) const {
  if (stmt_ == nullptr) return 0;
  std::string copy(name);
  return sqlite3_bind_parameter_index(stmt_, copy.c_str());
}

StepResult Statement::step() {
  if (stmt_ == nullptr) {
    log::error("sqlite: step on a statement that was never prepared");
    return StepResult::Error;
  }
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return StepResult::Row;
  if (rc == SQLITE_DONE) return StepResult::Done;
  logFailure(sqlite3_db_handle(stmt_), rc, "step", sql());
  // A failed statement must be reset before it can run again.
  sqlite3_reset(stmt_);
  return StepResult::Error;
}

// For statements that return no rows. After Done the statement is not reset here, so the caller
// resets it before binding again, as writeLocked() does.
bool Statement::run() {
  StepResult result = step();
  if (result == StepResult::Row) {
    log::error("sqlite: statement yielded a row where none was expected: {}", sql());
    reset();
    return false;
  }
  return result == StepResult::Done;
}

// SQLite's reset repeats the error of the last step; it is ignored because step() has already
// logged it.
void Statement::reset() {
  if (stmt_ != nullptr) sqlite3_reset(stmt_);
}

void Statement::clearBindings() {
  if (stmt_ != nullptr) sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const { return stmt_ != nullptr ? sqlite3_column_count(stmt_) : 0; }

std::string Statement::columnName(int column) const {
  if (stmt_ == nullptr) return {};
  const char* name = sqlite3_column_name(stmt_, column);
  return name != nullptr ? std::string(name) : std::string();
}

// Ask this before columnText() on the same column: a type conversion there leaves SQLite's column
// type undefined.
bool Statement::columnIsNull(int column) const {
  return stmt_ == nullptr || sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::string Statement::columnText(int column) const {
  if (stmt_ == nullptr) return {};
  // Text first, then bytes: the order SQLite documents for a valid length.
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  int bytes = sqlite3_column_bytes(stmt_, column);
  if (text == nullptr || bytes <= 0) return {};
  // The explicit length keeps embedded zero bytes, and the copy outlives the next step or reset,
  // which invalidates SQLite's pointer.
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
}

int64_t Statement::columnInt64(int column) const {
  return stmt_ != nullptr ? sqlite3_column_int64(stmt_, column) : 0;
}

double Statement::columnDouble(int column) const {
  return stmt_ != nullptr ? sqlite3_column_double(stmt_, column) : 0.0;
}

std::vector<std::byte> Statement::columnBlob(int column) const {
  if (stmt_ == nullptr) return {};
  const void* data = sqlite3_column_blob(stmt_, column);
  int bytes = sqlite3_column_bytes(stmt_, column);
  // SQLite gives a null pointer for a zero-length blob as well as for NULL, so both read as an
  // empty vector; columnIsNull() tells them apart.
  if (data == nullptr || bytes <= 0) return {};
  const auto* begin = static_cast<const std::byte*>(data);
  return std::vector<std::byte>(begin, begin + bytes);
}

// Placeholders such as ?1 stay as written, so log lines quoting this text do not show the bound
// values.
std::string Statement::sql() const {
  if (stmt_ == nullptr) return {};
  const char* text = sqlite3_sql(stmt_);
  return text != nullptr ? std::string(text) : std::string();
}

// ----------------------------------------------------------------- Database

Database::~Database() { close(); }

// Statements hold SQLite's own handles and keep working after the move. A Transaction refers to
// the Database object, so moving that object during one leaves the guard with an emptied Database.
Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), file_(std::move(other.file_)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    file_ = std::move(other.file_);
  }
  return *this;
}

bool Database::open(const std::filesystem::path& file, const OpenOptions& options) {
  // The old connection goes first, so a failed open leaves the object closed rather than on the
  // previous file.
  close();
  int flags = SQLITE_OPEN_FULLMUTEX;
  if (options.readOnly) {
    flags |= SQLITE_OPEN_READONLY;
  } else {
    flags |= SQLITE_OPEN_READWRITE;
    if (options.create) flags |= SQLITE_OPEN_CREATE;
  }
  if (options.uri) flags |= SQLITE_OPEN_URI;

  sqlite3* db = nullptr;
  std::string name = file.string();
  int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    log::error("sqlite: open of '{}' failed ({}): {}", name, rc, messageOf(db, rc));
    // SQLite hands back a handle even on failure, to carry the message.
    sqlite3_close_v2(db);
    return false;
  }
  // Later codes carry detail in the higher bits: a read failure is 266 (SQLITE_IOERR_READ) instead
  // of 10 (SQLITE_IOERR). Compare the low byte, 266 & 0xff = 10, to test for the general kind.
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, options.busyTimeoutMs);
  db_ = db;
  file_ = file;
  return true;
}

void Database::close() {
  if (db_ == nullptr) return;
  // close_v2 never fails on busy statements: it defers until they finalize,
  // so a forgotten Statement cannot leave the connection half-closed.
  int rc = sqlite3_close_v2(db_);
  if (rc != SQLITE_OK) logFailure(db_, rc, "close", file_.string());
  db_ = nullptr;
  file_.clear();
}

// Statements run in order and stop at the first error; outside a transaction, the earlier ones
// keep their effect. Any rows are discarded.
bool Database::exec(std::string_view sql) {
  if (db_ == nullptr) {
    log::error("sqlite: exec on a closed database: {}", sql);
    return false;
  }
  std::string copy(sql);
  char* message = nullptr;
  int rc = sqlite3_exec(db_, copy.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    log::error("sqlite: exec failed ({}): {} [{}]", rc, message != nullptr ? message : sqlite3_errstr(rc), copy);
    sqlite3_free(message);
    return false;
  }
  return true;
}

Statement Database::prepare(std::string_view sql) {
  if (db_ == nullptr) {
    log::error("sqlite: prepare on a closed database: {}", sql);
    return Statement();
  }
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  // The length is passed, so sql needs no terminator, and tail points into the caller's own
  // buffer, which lets the check below measure it against the end of sql.
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
  if (rc != SQLITE_OK) {
    logFailure(db_, rc, "prepare", sql);
    sqlite3_finalize(stmt);
    return Statement();
  }
  // Empty or comment-only text compiles with SQLITE_OK and a null statement, so rc alone would not
  // reveal it.
  if (stmt == nullptr) {
    log::error("sqlite: prepare found no statement in: {}", sql);
    return Statement();
  }
  if (!onlyTrailingNoise(tail, sql.data() + sql.size())) {
    log::error("sqlite: prepare refused text after the first statement: {}", sql);
    sqlite3_finalize(stmt);
    return Statement();
  }
  return Statement(stmt);
}

bool Database::begin() { return exec("BEGIN"); }
bool Database::beginImmediate() { return exec("BEGIN IMMEDIATE"); }
bool Database::commit() { return exec("COMMIT"); }
bool Database::rollback() { return exec("ROLLBACK"); }
// SQLite turns autocommit off between BEGIN and the end of the transaction. Asking it, rather than
// keeping a flag, also notices a rollback SQLite did by itself.
bool Database::inTransaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }

// Inserts into a WITHOUT ROWID table, such as settings, do not update this value.
int64_t Database::lastInsertRowId() const { return db_ != nullptr ? sqlite3_last_insert_rowid(db_) : 0; }
int Database::changes() const { return db_ != nullptr ? sqlite3_changes(db_) : 0; }
std::string Database::lastError() const { return db_ != nullptr ? sqlite3_errmsg(db_) : "database not open"; }
int Database::lastErrorCode() const { return db_ != nullptr ? sqlite3_extended_errcode(db_) : SQLITE_MISUSE; }

// -------------------------------------------------------------- Transaction

Transaction::Transaction(Database& db) : db_(db) { active_ = db_.beginImmediate(); }

Transaction::~Transaction() { rollback(); }

bool Transaction::commit() {
  // Also false once the transaction has been committed or rolled back, so a second commit() sends
  // nothing.
  if (!active_) return false;
  if (db_.commit()) {
    active_ = false;
    return true;
  }
  // A failed COMMIT may leave the transaction open (e.g. SQLITE_BUSY);
  // the destructor's rollback then ends it.
  return false;
}

void Transaction::rollback() {
  if (!active_) return;
  // Cleared first, so the destructor does nothing after an explicit rollback(), even one that
  // failed.
  active_ = false;
  // SQLite may already have rolled back on its own after some errors.
  if (db_.inTransaction()) db_.rollback();
}

// ------------------------------------------------------------------ helpers

std::optional<std::string> queryText(Statement& statement) {
  // A NULL column gives an optional holding "", while no row or an error gives an empty optional.
  // The value is copied out before the reset, which also ends the read so that no lock lingers;
  // bindings stay.
  std::optional<std::string> result;
  if (statement.step() == StepResult::Row) result = statement.columnText(0);
  statement.reset();
  return result;
}

// Works like queryText(). For openLocked()'s "SELECT 1" probe, a present table gives 1 and a
// missing one gives nothing, so has_value() is the test, not the number.
std::optional<int64_t> queryInt64(Statement& statement) {
  std::optional<int64_t> result;
  if (statement.step() == StepResult::Row) result = statement.columnInt64(0);
  statement.reset();
  return result;
}

}  // namespace s3d::sqlite
