// snakes3d-server: the room server. One event loop per port, on its own
// thread; a loop spreads its clients over several small transport hosts that
// share the port. With --loops N it serves ports PORT to PORT+N-1 (one
// thread each). All loops share one room directory: in this process, or on
// Redis with --redis, where every server on that Redis shares it.
#include "platform/log/Log.h"
#include "server/records/RecordsService.h"
#include "server/src/EmbeddedRoomServer.h"
#include "server/src/InMemoryRoomDirectory.h"
#include "server/src/RedisRoomDirectory.h"
#include "server/src/RoomLoop.h"
#include "server/src/ServerMetrics.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The one stop signal of the process: set by the signal handler or by the --seconds limit, watched
// by main and by every loop thread, and never cleared.
std::atomic<bool> stopRequested{false};

// Only stores the flag, as little else is allowed inside a signal handler; joining and printing
// are left to main.
void onSignal(int) { stopRequested = true; }

}  // namespace

int main(int argc, char** argv) {
  s3d::server::ServerSettings settings;
  int port = s3d::server::kDefaultPort;
  int loops = 1;
  std::string bind;
  // Negative means no time limit.
  double seconds = -1;
  std::string logLevel = "info";
  std::string redisUrl;
  // -1 means no metrics endpoint; 0 cannot say so, because it asks for any free port.
  int metricsPort = -1;
  std::string databaseUrl = "sqlite:records.db";
  std::string dataDir;

  // Each option writes straight into its variable, whose value at this point is the default;
  // capture_default_str() copies that value into the help text, so the defaults have to be set
  // before the options are added.
  CLI::App app{"snakes3d-server: the room server of Snakes3D"};
  app.set_version_flag("--version", std::string("snakes3d-server ") + S3D_VERSION, "Show the version and exit");
  app.add_option("--port", port, "First UDP port to listen on (0: any free ones, each printed once bound)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  app.add_option("--loops", loops, "Event loops (one port and thread each; one loop serves --max-clients)")->check(CLI::Range(1, 64))->capture_default_str();
  app.add_option("--bind", bind, "IPv4 address to listen on (default: every interface)");
  app.add_option("--region", settings.region, "Region name shown to clients")->capture_default_str();
  app.add_option("--public-host", settings.publicHost,
                 "Address other loops and servers send clients to for this server's rooms")
      ->capture_default_str();
  app.add_option("--redis", redisUrl, "Share the room directory with every server on this Redis (redis://HOST:PORT)");
  app.add_option("--metrics", metricsPort, "Serve counters for Prometheus on this TCP port (0: any free one, printed)")
      ->check(CLI::Range(0, 65535));
  app.add_option("--max-peers-per-address", settings.maxPeersPerAddress,
                 "Connections one IP address may hold on each transport host")
      ->check(CLI::Range(1, 4095))
      ->capture_default_str();
  // The lower bound is spelled as size_t because Range takes both bounds in one type.
  app.add_option("--max-clients", settings.maxClients, "Clients per loop")
      ->check(CLI::Range(std::size_t{1}, s3d::server::kMaxClientsPerLoop))
      ->capture_default_str();
  app.add_option("--peers-per-host", settings.peersPerHost,
                 "Clients per transport host of a loop (smaller hosts cost less per message)")
      ->check(CLI::Range(1, 2000))
      ->capture_default_str();
  app.add_option("--turn-seconds", settings.turnSeconds,
                 "A match's turn not taken within it is thrown for its player (0: no turn clock)")
      ->check(CLI::Range(0.0, 3600.0))
      ->capture_default_str();
  app.add_option("--seat-seconds", settings.seatSeconds,
                 "A player whose link drops mid-match keeps its seat this long (0: a drop is a departure)")
      ->check(CLI::Range(0.0, 3600.0))
      ->capture_default_str();
  app.add_option("--max-rooms", settings.maxRooms, "Rooms per loop")->check(CLI::Range(1, 1'000'000))->capture_default_str();
  app.add_option("--max-calls-per-second", settings.maxCallsPerSecond, "Messages per second per client")
      ->check(CLI::Range(1, 100'000))
      ->capture_default_str();
  app.add_option("--max-message-bytes", settings.maxMessageBytes, "Largest message accepted")
      ->check(CLI::Range(64, 1 << 20))
      ->capture_default_str();
  app.add_option("--database-url", databaseUrl,
                 "Players' records and leaderboards: sqlite:FILE (relative to --data-dir) or postgresql://...")
      ->capture_default_str();
  app.add_option("--data-dir", dataDir, "Folder of the server's files (default: ~/.local/share/snakes3d-server)");
  app.add_option("--seconds", seconds, "Stop after this many seconds (default: run until a signal)");
  app.add_option("--log-level", logLevel, "trace, debug, info, warn, error or off")->capture_default_str();
  // --help and --version arrive here as exceptions too; app.exit() prints what is due and gives
  // the exit code, 0 for those two. Nothing has been opened yet.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  // Set only when parseLevel() succeeds, so it must not be read before that check. Bad arguments
  // found from here on end with code 2, resources that cannot be had with code 1.
  s3d::log::Level level;
  if (!s3d::log::parseLevel(logLevel, level)) {
    std::fprintf(stderr, "snakes3d-server: unknown log level \"%s\"\n", logLevel.c_str());
    return 2;
  }
  s3d::log::setThreshold(level);
  // The last port is port + loops - 1: 65530 with 6 loops ends at 65535 and passes, with 7 it is
  // refused. The narrowing to 16 bits further down relies on this. Port 0 is exempt, as each loop
  // then gets a port of its own.
  if (port != 0 && port + loops - 1 > 65535) {
    std::fprintf(stderr, "snakes3d-server: ports %d to %d do not all exist\n", port, port + loops - 1);
    return 2;
  }

  // With the public host at its default and one specific address bound, clients sent here from
  // other loops need that address, as loopback would lead them to their own machine.
  if (settings.publicHost == "127.0.0.1" && !bind.empty() && bind != "0.0.0.0") settings.publicHost = bind;
  std::string redisHost;
  std::uint16_t redisPort = 0;
  if (!redisUrl.empty()) {
    std::string error;
    if (!s3d::server::parseRedisUrl(redisUrl, redisHost, redisPort, error)) {
      std::fprintf(stderr, "snakes3d-server: --redis: %s\n", error.c_str());
      return 2;
    }
  }
  // Without Redis the loops share one directory in this process; with it
  // each loop has its own connection to the shared one.
  std::shared_ptr<s3d::server::RoomDirectory> shared;
  // Left null when Redis is used, which is how the loop below knows to make a directory per loop.
  if (redisUrl.empty()) shared = std::make_shared<s3d::server::InMemoryRoomDirectory>();

  if (dataDir.empty()) {
    // An unset or empty HOME falls back to the current folder.
    const char* home = std::getenv("HOME");
    dataDir = home != nullptr && home[0] != '\0' ? std::string(home) + "/.local/share/snakes3d-server" : ".";
  }
  std::string error;
  // Declared ahead of the loops, which are handed a reference to it, so that it is destroyed after
  // them.
  auto records = s3d::server::RecordsService::open(databaseUrl, dataDir, error);
  if (!records) {
    s3d::log::error("snakes3d-server: the records database cannot be used: {}; stopping", error);
    return 1;
  }
  s3d::log::info("snakes3d-server: records at {}", records->describe());

  // Held by pointer so that a loop keeps its address while the vector grows; the metrics and the
  // threads refer to these objects.
  std::vector<std::unique_ptr<s3d::server::RoomLoop>> rooms;
  // Every loop gets its port before any thread starts, so a port that is taken ends the program
  // with no loop yet serving.
  for (int i = 0; i < loops; ++i) {
    std::shared_ptr<s3d::server::RoomDirectory> directory = shared;
    if (!directory) {
      auto redis = std::make_shared<s3d::server::RedisRoomDirectory>(redisHost, redisPort);
      redis->connect();  // logged when Redis is not there yet; the loop keeps trying
      directory = std::move(redis);
    }
    auto loop = std::make_unique<s3d::server::RoomLoop>(settings, std::move(directory));
    loop->serveRecords(*records);
    // With port 47250 and three loops this gives 47250, 47251 and 47252.
    const auto want = static_cast<std::uint16_t>(port == 0 ? 0 : port + i);
    if (!loop->listen(want, bind)) {
      s3d::log::error("snakes3d-server: UDP port {} is not free (another server running?); stopping", want);
      return 1;
    }
    // Whoever started the server (a script, a test) reads the port here,
    // whatever the log level.
    std::printf("snakes3d-server: loop %d serves UDP port %u\n", i, static_cast<unsigned>(loop->port()));
    rooms.push_back(std::move(loop));
  }
  // Declared after the loops, so it is destroyed before them; the collector's plain pointers to
  // them stay valid for as long as scrapes can arrive.
  std::unique_ptr<s3d::server::ServerMetrics> metrics;
  if (metricsPort >= 0) {
    std::vector<const s3d::server::RoomLoop*> watched;
    for (const auto& loop : rooms) watched.push_back(loop.get());
    metrics = std::make_unique<s3d::server::ServerMetrics>(std::move(watched));
    // A metrics port that was asked for and cannot be had stops the start-up, just as a taken UDP
    // port does. It shares --bind with the loops.
    if (!metrics->listen(bind, static_cast<std::uint16_t>(metricsPort))) return 1;
    std::printf("snakes3d-server: metrics on TCP port %u\n", static_cast<unsigned>(metrics->port()));
  }
  // Output to a pipe or file is buffered in blocks, so without this a script waiting for the port
  // lines would not see them while the server runs.
  std::fflush(stdout);
  // Until here a signal ends the process in the default way; from here on it leads to the orderly
  // stop below.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);

  std::vector<std::thread> threads;
  // Each thread captures a reference to its element of the vector, so the vector must not change
  // until the threads are joined.
  for (auto& loop : rooms) threads.emplace_back([&loop] { s3d::server::serveUntil(*loop, stopRequested); });
  const auto start = std::chrono::steady_clock::now();
  // Polls because a signal handler cannot safely wake a condition variable; main notices a stop up
  // to about 50 ms late. The sleep comes before the time check, so --seconds 0 still runs for one
  // sleep.
  while (!stopRequested) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (seconds >= 0 && std::chrono::steady_clock::now() - start >= std::chrono::duration<double>(seconds)) {
      stopRequested = true;
    }
  }
  // Joined before the summary, so stats() is read when no loop thread is running any more.
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    const auto s = rooms[i]->stats();
    std::printf("snakes3d-server: loop %zu: %zu clients, %zu rooms, %llu calls relayed, %llu malformed, %llu refused\n",
                i, s.clients, s.rooms, static_cast<unsigned long long>(s.callsRelayed),
                static_cast<unsigned long long>(s.malformedPackets), static_cast<unsigned long long>(s.refusals));
  }
  return 0;
}
