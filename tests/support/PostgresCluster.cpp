/*
 * Builds a throwaway PostgreSQL server from the installed command line programs, run as child
 * processes. shared() finds the programs, and start() makes the folder and password, runs initdb,
 * tries ports until the server answers, and launches the watcher. Databases and queries then go
 * through psql with the same port and password. The exit handler destroys the cluster at a normal
 * end, and the watcher covers an end that never reaches it.
 */
#include "support/PostgresCluster.h"

#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace s3d::testing {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<PostgresCluster>& sharedCluster() {
  static std::unique_ptr<PostgresCluster> cluster;
  return cluster;
}

// The newest installed server's programs.
std::string findBin() {
  std::vector<fs::path> found;
  std::error_code ec;
  // With the error code, a missing folder gives an empty loop instead of an exception, and
  // shared() reads the empty result as not installed.
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    if (fs::exists(entry.path() / "bin" / "initdb")) found.push_back(entry.path() / "bin");
  }
  if (found.empty()) return {};
  // Versions compare as numbers, since as text 10 would sort before 9.
  std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
    return std::stoi(a.parent_path().filename().string()) < std::stoi(b.parent_path().filename().string());
  });
  return found.back().string();
}

// Runs a program with its output in `log`; answers its exit status (-1
// when it could not run). Extra environment entries come first.
int run(const std::vector<std::string>& argv, const std::string& log, const std::vector<std::string>& env = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Descriptor 1 must already point at the log here, so that standard error follows it into the
  // same file.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  // The cluster's user may not enter the test's own folder.
  posix_spawn_file_actions_addchdir_np(&actions, "/");
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // A lookup in the environment normally takes the first match, so a PGPASSWORD given by query()
  // wins over one inherited from the shell.
  std::vector<std::string> environment = env;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  std::vector<char*> envp;
  // Pointers are taken only once the list is complete, since growing it would move the strings.
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit status and gives -1 as well.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A loopback TCP port nobody holds right now.
int freePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return 0;
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sin.sin_port = 0;
  socklen_t length = sizeof sin;
  int port = 0;
  // Binding to port 0 lets the system choose, and getsockname tells what it chose. The answer
  // stays 0 if either call fails.
  if (::bind(s, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&sin), &length) == 0) {
    port = ntohs(sin.sin_port);
  }
  ::close(s);
  return port;
}

std::string randomPassword() {
  std::random_device device;
  // Letters and digits alone let url() insert the password without escaping.
  static constexpr char kLetters[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  // The size counts the closing zero byte and the range includes its upper end, so two come off to
  // stop at the last character.
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
  std::string text;
  for (int i = 0; i < 24; ++i) text.push_back(kLetters[pick(device)]);
  return text;
}

}  // namespace

// Makes one attempt per program. A failure is kept and its reason handed to each later caller, so
// the cases after it do not wait for another start.
PostgresCluster* PostgresCluster::shared(std::string& whyNot, bool& installed) {
  static bool tried = false;
  static std::string failure;
  static bool present = false;
  if (!tried) {
    tried = true;
    // Held locally until it has started: after a failed start the destructor runs at the end of
    // this block and removes the folder.
    auto cluster = std::unique_ptr<PostgresCluster>(new PostgresCluster());
    cluster->bin_ = findBin();
    present = !cluster->bin_.empty();
    if (!present) {
      failure = "PostgreSQL is not installed here (no /usr/lib/postgresql/*/bin/initdb); scripts/install-deps installs it";
    } else if (cluster->start(failure)) {
      sharedCluster() = std::move(cluster);
      // Registered after sharedCluster() has set up its static, so the handler runs before that
      // static is destroyed.
      std::atexit(&PostgresCluster::stopShared);
    }
  }
  installed = present;
  whyNot = failure;
  return sharedCluster().get();
}

void PostgresCluster::stopShared() { sharedCluster().reset(); }

bool PostgresCluster::start(std::string& error) {
  const auto began = std::chrono::steady_clock::now();
  std::string pattern = (fs::temp_directory_path() / "s3d-postgres-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the pattern then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "no temporary folder for the cluster";
    return false;
  }
  root_ = pattern;
  // PostgreSQL refuses to run as root: the cluster then belongs to nobody.
  const fs::path home = fs::path(root_) / "pg";
  fs::create_directories(home);
  data_ = (home / "data").string();
  password_ = randomPassword();
  const std::string passwordFile = (home / "password").string();
  std::ofstream(passwordFile) << password_ << "\n";
  // mkdtemp opens the folder to its owner alone, so under root it is made passable before nobody
  // can reach pg inside it. That folder and the password file change owner because initdb runs as
  // nobody, reads the one and writes in the other.
  if (::geteuid() == 0) {
    runAs_ = "nobody";
    const passwd* user = ::getpwnam(runAs_.c_str());
    if (user == nullptr) {
      error = "there is no user \"nobody\" to run PostgreSQL as";
      return false;
    }
    ::chmod(root_.c_str(), 0755);
    if (::chown(home.c_str(), user->pw_uid, user->pw_gid) != 0 ||
        ::chown(passwordFile.c_str(), user->pw_uid, user->pw_gid) != 0) {
      error = "the cluster's folder cannot be given to nobody";
      return false;
    }
  }
  // The "--" ends runuser's own options, so the flags that follow reach the PostgreSQL program.
  auto as = [&](std::vector<std::string> argv) {
    if (!runAs_.empty()) argv.insert(argv.begin(), {"runuser", "-u", runAs_, "--"});
    return argv;
  };
  // run() opens the log before runuser switches user, so it can lie in the outer folder, where
  // nobody may not write.
  const std::string log = (fs::path(root_) / "setup.log").string();
  if (run(as({bin_ + "/initdb", "-D", data_, "-U", "s3d", "--pwfile=" + passwordFile, "-A", "scram-sha-256", "-E",
              "UTF8", "--locale=C.UTF-8", "--no-sync"}),
          log) != 0) {
    error = "initdb failed:\n" + readFile(log);
    return false;
  }
  // A port picked free may be taken before the server binds it: try again.
  for (int attempt = 0; attempt < 5 && !running_; ++attempt) {
    port_ = freePort();
    // The socket goes into the cluster's own folder, which its user can write. The last three
    // settings give up crash safety for speed, which data thrown away afterwards can afford.
    const std::string options = "-p " + std::to_string(port_) + " -c listen_addresses=127.0.0.1 -k " + home.string() +
                                " -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
    if (run(as({bin_ + "/pg_ctl", "-D", data_, "-l", (home / "server.log").string(), "-o", options, "-w", "-t", "30",
                "start"}),
            log) != 0) {
      continue;
    }
    // Started: wait until it answers on the port.
    for (int i = 0; i < 600; ++i) {
      // 600 tries with 50 ms between them wait about 30 seconds, plus the time the probes take.
      if (run({bin_ + "/pg_isready", "-q", "-h", "127.0.0.1", "-p", std::to_string(port_)}, log) == 0) {
        running_ = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (!running_) {
    error = "PostgreSQL did not start:\n" + readFile(log) + readFile((home / "server.log").string());
    return false;
  }
  startSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  watchOver();
  return true;
}

// Should this program die without its exit handlers (a crash, a time-out's
// kill), a watcher stops the cluster and removes its folder once the
// program is gone, so no server outlives the tests.
void PostgresCluster::watchOver() {
  std::string stop = bin_ + "/pg_ctl -D " + data_ + " -m immediate stop";
  if (!runAs_.empty()) stop = "runuser -u " + runAs_ + " -- " + stop;
  // Signal 0 only asks whether the process still exists, so the script polls once a second. After
  // a normal exit it runs the same stop and removal, with nothing left to do.
  const std::string script = "while kill -0 " + std::to_string(::getpid()) + " 2>/dev/null; do sleep 1; done; " +
                             stop + " >/dev/null 2>&1; rm -rf " + root_;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With its standard streams on /dev/null, the watcher does not hold the test's output pipe open
  // and keep a reader waiting for its end.
  for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Group 0 means a new group under the child's own id, so a kill aimed at the test's group spares
  // the watcher.
  posix_spawnattr_setpgroup(&attributes, 0);  // not in the test's process group
  // Without this flag the group set above is ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
  pid_t pid = 0;
  // Nobody waits for this child, since it has to outlive the program.
  posix_spawnp(&pid, "sh", &actions, &attributes, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
}

// Stops the server before its folder goes. The immediate mode skips an orderly shutdown, as the
// data is discarded anyway; an empty root_ means no folder was made.
PostgresCluster::~PostgresCluster() {
  if (running_) {
    std::vector<std::string> argv{bin_ + "/pg_ctl", "-D", data_, "-m", "immediate", "stop"};
    if (!runAs_.empty()) argv.insert(argv.begin(), {"runuser", "-u", runAs_, "--"});
    run(argv, "/dev/null");
  }
  std::error_code ignored;
  if (!root_.empty()) fs::remove_all(root_, ignored);
}

std::string PostgresCluster::url(const std::string& database) const {
  return "postgresql://s3d:" + password_ + "@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

std::optional<std::string> PostgresCluster::query(const std::string& database, const std::string& sql) {
  const std::string out = (fs::path(root_) / "query.out").string();
  std::error_code ignored;
  // run() appends, so rows of an earlier statement would come back if the file stayed. Calls share
  // this one file and must not overlap.
  fs::remove(out, ignored);
  // -X ignores a personal psqlrc, while -q, -A and -t cut the output down to bare rows.
  const int status = run({bin_ + "/psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1", "-p",
                          std::to_string(port_), "-U", "s3d", "-d", database, "-c", sql},
                         out, {"PGPASSWORD=" + password_});
  if (status != 0) return std::nullopt;
  return readFile(out);
}

// Connects to "postgres", which initdb makes, because the new database does not exist yet. The
// name goes in unquoted and must be a plain lower-case identifier: Cases would be created as
// cases, while the URL still said Cases.
std::optional<std::string> PostgresCluster::createDatabase(const std::string& name) {
  if (!query("postgres", "CREATE DATABASE " + name)) return std::nullopt;
  return url(name);
}

}  // namespace s3d::testing
