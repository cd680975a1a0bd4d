// A real PostgreSQL cluster for one test program: made by initdb in a
// temporary folder, run by an unprivileged user (PostgreSQL refuses root:
// under root the cluster belongs to "nobody"), listening on a loopback port
// the system picked free, with a random password. Made on first use and
// stopped at the end of the program, so the cases share it; each case
// takes a fresh database of its own.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace s3d::testing {

class PostgresCluster {
 public:
  // The program's cluster, started on the first call. Nothing when
  // PostgreSQL is not installed here; `whyNot` then says so. A cluster that
  // is installed but does not start is a failure of the test, reported in
  // `whyNot` with its log.
  static PostgresCluster* shared(std::string& whyNot, bool& installed);
  // Stops the shared cluster (the program's end).
  static void stopShared();

  ~PostgresCluster();

  // A new, empty database; its URL (with the password) or nothing.
  std::optional<std::string> createDatabase(const std::string& name);
  // Runs one statement in a database with psql and answers its rows, one
  // a line, columns split by "|"; nothing when psql failed.
  std::optional<std::string> query(const std::string& database, const std::string& sql);

  std::string url(const std::string& database) const;
  int port() const { return port_; }
  const std::string& password() const { return password_; }
  // Seconds from initdb to the first answer.
  double startSeconds() const { return startSeconds_; }

 private:
  PostgresCluster() = default;
  bool start(std::string& error);
  void watchOver();

  std::string bin_;
  std::string root_;  // the temporary folder
  std::string data_;
  std::string password_;
  std::string runAs_;  // empty: the current user
  int port_ = 0;
  double startSeconds_ = 0;
  bool running_ = false;
};

}  // namespace s3d::testing
