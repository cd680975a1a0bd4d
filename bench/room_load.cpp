// Load client for the room server: many clients in one process, joining in
// pairs into rooms, each sending remote calls to all at a fixed rate and
// timing the round trip of its own calls, as a player feels it: a call
// whose own copy never comes back is lost and counted so. Prints one line
// of figures.
//
//   bench_room_load (--port P [--loops L] | --ports P1,P2,...) [--clients N] [--first K] [--rate R]
//                   [--seconds S] [--warmup W] [--join-per-second J]
//                   [--per-host H] [--spin 0|1] [--random-joins 1]
//
// The measured window starts --warmup seconds (at least 10) after this
// process's last client joined and lasts --seconds (30); calls sent in it
// are timed, and replies still in flight at its end get 2 s to arrive. The
// window's wall-clock bounds are printed, so a script can match the
// server's own counters to it. A client sent to another loop (the room
// directory placed its room there) follows with its ticket.
//
// --random-joins 1 measures matchmaking instead: every client connects,
// then all ask for a random room at once (creating one when none is
// open); it prints the joins per second until the last client is seated.
//
// Clients are spread over ports P … P+L-1 (one per server loop), or over
// the ports listed (servers on ports the system gave them), a pair always
// on the same port. --first numbers this process's clients so that
// several processes make distinct rooms. Loopback only.
//
// The load must cost far less than what it measures, and look like players:
// each pair of clients has its own transport host, so its own UDP port (the
// server's kernel spreads clients over its sockets by address, and a real
// player has an address of its own); the process waits on all the sockets
// at once and services a host only when its socket is readable or its timer
// is due, and the calls go out from a schedule instead of a walk over every
// client. It prints its own CPU
// share and how long one turn of its loop takes, so a run shows whether
// the load itself added to the round trips.
//
// --spin 1 polls the sockets without sleeping. On loopback a send runs the
// receiving side in the sender's context, waking the receiver included; a
// spinning load never sleeps, so the server's sends stop paying for waking
// the load processes (over a network the server never pays that). The
// process's CPU share is then 100% by construction; the turn time still
// shows its real work.
#include "server/wire/Wire.h"

#include <enet/enet.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <queue>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Client {
  int id = 0;
  std::size_t host = 0;
  ENetPeer* peer = nullptr;
  enum State { Idle, Connecting, Welcomed, Joining, Moving, InRoom, Failed } state = Idle;
  int actor = 0;
  std::uint32_t nextSeq = 0;
  double nextSend = 0;
  // By sequence, a small ring: when each call went, whether it counts
  // (sent in the window) and whether its own copy came back.
  std::vector<double> sentAt = std::vector<double>(64, 0.0);
  std::vector<char> counted = std::vector<char>(64, 0);
  std::vector<char> back = std::vector<char>(64, 0);
  std::string ticket;  // Moving: shown to the loop it goes to
  s3d::wire::Request moveRequest = s3d::wire::REQUEST_NONE;
};

struct Host {
  ENetHost* host = nullptr;
  enet_uint32 lastService = 0;
  enet_uint32 lastDatagram = 0;
  enet_uint32 lastSend = 0;
  bool dirty = false;
};

double now(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))] * 1000;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 47250, loops = 1, clients = 1000, first = 0, perHost = 2;
  double rate = 1, seconds = 30, warmup = 10, joinPerSecond = 2000;
  bool spin = false, randomJoins = false;
  std::vector<int> ports;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const double v = std::atof(argv[i + 1]);
    if (a == "--ports") {
      for (const char* p = argv[i + 1]; *p != '\0';) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p || n < 1 || n > 65535 || (*end != ',' && *end != '\0')) {
          std::fprintf(stderr, "room_load: --ports wants a comma-separated list of ports, not \"%s\"\n", argv[i + 1]);
          return 2;
        }
        ports.push_back(static_cast<int>(n));
        p = *end == ',' ? end + 1 : end;
      }
    } else if (a == "--port") port = static_cast<int>(v);
    else if (a == "--loops") loops = std::max(1, static_cast<int>(v));
    else if (a == "--clients") clients = std::max(2, static_cast<int>(v) / 2 * 2);
    else if (a == "--first") first = static_cast<int>(v);
    else if (a == "--rate") rate = v;
    else if (a == "--seconds") seconds = v;
    else if (a == "--warmup") warmup = v;
    else if (a == "--join-per-second") joinPerSecond = v;
    else if (a == "--spin") spin = v != 0;
    else if (a == "--random-joins") randomJoins = v != 0;
    else if (a == "--per-host") perHost = std::clamp(static_cast<int>(v) / 2 * 2, 2, 4094);
    else {
      std::fprintf(stderr, "room_load: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (ports.empty()) {
    for (int l = 0; l < loops; ++l) ports.push_back(port + l);
  }
  // Bounded in count and time, whatever was asked.
  clients = std::min(clients, 20000);
  seconds = std::min(seconds, 120.0);
  warmup = std::max(warmup, 10.0);
  constexpr double kGrace = 2.0;
  rate = std::clamp(rate, 0.1, 100.0);
  if (!s3d::wire::initTransport()) return 2;
  // A socket per pair: raise the open-file limit as far as allowed.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  const int epollFd = epoll_create1(EPOLL_CLOEXEC);
  std::vector<Host> hosts;
  for (int i = 0; i < (clients + perHost - 1) / perHost; ++i) {
    Host h;
    h.host = enet_host_create(nullptr, static_cast<std::size_t>(perHost), 1, 0, 0);
    if (h.host == nullptr || epollFd < 0) {
      std::fprintf(stderr, "room_load: cannot open a socket\n");
      return 2;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u32 = static_cast<std::uint32_t>(i);
    epoll_ctl(epollFd, EPOLL_CTL_ADD, h.host->socket, &ev);
    hosts.push_back(h);
  }
  std::vector<Client> all(static_cast<std::size_t>(clients));
  for (int i = 0; i < clients; ++i) {
    all[static_cast<std::size_t>(i)].id = first + i;
    all[static_cast<std::size_t>(i)].host = static_cast<std::size_t>(i / perHost);
  }

  const auto start = Clock::now();
  // Set once every client of this process has joined (or failed).
  double windowStart = 1e18, windowEnd = 1e18;
  double randomStart = -1, lastJoined = 0, allStartedAt = -1;
  int joinedCount = 0;
  long long lost = 0;
  std::vector<double> rtts, turns;
  rtts.reserve(static_cast<std::size_t>(clients * rate * seconds * 1.2) + 16);
  turns.reserve(1 << 20);
  long long failedJoins = 0, receivedInWindow = 0, sentInWindow = 0, refusedByServer = 0;
  int started = 0;
  double cpuAtWarmup = -1, cpuAtEnd = 0;
  s3d::wire::ClientMessage out;
  s3d::wire::ServerMessage in;
  std::string bytes;
  // Calls due, soonest first: (time, client index).
  using Due = std::pair<double, std::size_t>;
  std::priority_queue<Due, std::vector<Due>, std::greater<>> schedule;

  auto send = [&](Client& c) {
    out.SerializeToString(&bytes);
    s3d::wire::sendReliable(c.peer, bytes);
    hosts[c.host].dirty = true;
  };
  auto roomName = [](int id) { return "load-" + std::to_string(id / 2); };
  auto indexOf = [&](int id) { return static_cast<std::size_t>(id - first); };
  auto join = [&](Client& c) {
    out.Clear();
    out.mutable_join_room()->set_name(roomName(c.id));
    send(c);
    c.state = Client::Joining;
  };

  auto onEvent = [&](ENetEvent& e) {
    Client& c = *static_cast<Client*>(e.peer->data);
    if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
      if (c.state != Client::InRoom) ++failedJoins;
      c.state = Client::Failed;
      return;
    }
    if (e.type != ENET_EVENT_TYPE_RECEIVE) return;
    const bool ok = s3d::wire::decode(e.packet->data, e.packet->dataLength, in);
    enet_packet_destroy(e.packet);
    if (!ok) return;
    const double at = now(start);
    if (in.has_welcome()) {
      out.Clear();
      out.mutable_set_player()->set_nick_name("load" + std::to_string(c.id));
      out.mutable_set_player()->set_game_version("load");
      send(c);
      if (c.state == Client::Moving) {
        out.Clear();
        out.mutable_redeem()->set_ticket(c.ticket);
        out.mutable_redeem()->set_request(c.moveRequest);
        send(c);
      } else if (randomJoins) {
        c.state = Client::Welcomed;
      } else if (c.id % 2 == 0) {
        out.Clear();
        out.mutable_create_room()->set_name(roomName(c.id));
        out.mutable_create_room()->set_is_open(true);
        out.mutable_create_room()->set_is_visible(false);
        out.mutable_create_room()->set_max_players(2);
        send(c);
        c.state = Client::Joining;
      } else if (all[indexOf(c.id - 1)].state == Client::InRoom) {
        join(c);
      } else {
        c.state = Client::Welcomed;  // joins once its partner's room exists
      }
    } else if (in.has_moved()) {
      // The room lives on another loop: go there with the ticket.
      const std::string& address = in.moved().address();
      ENetAddress a{};
      enet_address_set_host_ip(&a, "127.0.0.1");
      a.port = static_cast<enet_uint16>(std::atoi(address.c_str() + address.rfind(':') + 1));
      c.ticket = in.moved().ticket();
      c.moveRequest = in.moved().request();
      c.state = Client::Moving;
      enet_peer_disconnect_now(c.peer, 0);
      c.peer = enet_host_connect(hosts[c.host].host, &a, 1, 0);
      if (c.peer == nullptr) {
        c.state = Client::Failed;
        ++failedJoins;
        return;
      }
      c.peer->data = &c;
      s3d::wire::setPeerTimeouts(c.peer, 500, 4000, 5500);
      hosts[c.host].dirty = true;
    } else if (in.has_joined()) {
      c.state = Client::InRoom;
      ++joinedCount;
      lastJoined = at;
      c.actor = in.joined().local_actor();
      c.nextSend = at + std::fmod(c.id * 0.618034, 1.0) / rate;
      schedule.emplace(c.nextSend, indexOf(c.id));
      if (c.id % 2 == 0) {
        Client& partner = all[indexOf(c.id + 1)];
        if (partner.state == Client::Welcomed) join(partner);
      }
    } else if (in.has_refused()) {
      if (randomJoins && in.refused().code() == 1) {
        out.Clear();
        out.mutable_create_room()->set_name("random-" + std::to_string(c.id));
        out.mutable_create_room()->set_is_open(true);
        out.mutable_create_room()->set_is_visible(true);
        out.mutable_create_room()->set_max_players(2);
        send(c);
        return;
      }
      ++failedJoins;
      c.state = Client::Failed;
    } else if (in.has_notice()) {
      ++refusedByServer;
    } else if (in.has_rpc_call()) {
      if (at >= windowStart && at < windowEnd + kGrace) ++receivedInWindow;
      const auto& call = in.rpc_call();
      if (call.sender_actor() == c.actor && call.args_size() == 1) {
        const auto slot = static_cast<std::size_t>(call.args(0).int_value()) % c.sentAt.size();
        if (c.counted[slot] != 0 && c.back[slot] == 0) {
          c.back[slot] = 1;
          rtts.push_back(at - c.sentAt[slot]);
        }
      }
    }
  };
  auto service = [&](Host& h) {
    ENetEvent e;
    for (int round = 0; round < 4; ++round) {
      int r = enet_host_service(h.host, &e, 0);
      if (r <= 0) break;
      int batch = 0;
      do {
        ++batch;
        onEvent(e);
      } while (enet_host_check_events(h.host, &e) > 0);
      if (batch < 32) break;
    }
    h.lastService = h.host->serviceTime;
  };

  epoll_event ready[256];
  enet_uint32 lastTimerCheck = 0;
  auto wallMs = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  long long windowStartWall = 0, windowEndWall = 0;
  while (true) {
    double t = now(start);
    if (t >= windowEnd + kGrace) break;
    if (randomJoins && randomStart >= 0 && (joinedCount + failedJoins >= clients || t - randomStart > 60)) break;
    if (t > 600) break;  // never more than ten minutes, whatever happens
    // Every client settled (or 30 s gone since the last one started; the
    // rest count as never joined): the window opens warmup seconds later.
    if (windowStart > 1e17 && started >= clients) {
      if (allStartedAt < 0) allStartedAt = t;
      int settled = 0;
      for (const Client& c : all) settled += c.state == Client::InRoom || c.state == Client::Failed;
      if ((settled >= clients || t > allStartedAt + 30) && !randomJoins) {
        windowStart = std::max(t, lastJoined) + warmup;
        windowEnd = windowStart + seconds;
      }
      int welcomed = 0;
      for (const Client& c : all) welcomed += c.state == Client::Welcomed || c.state == Client::Failed;
      if (randomJoins && randomStart < 0 && welcomed >= clients) {
        randomStart = t;
        for (Client& c : all) {
          if (c.state != Client::Welcomed) continue;
          out.Clear();
          out.mutable_join_random();
          send(c);
          c.state = Client::Joining;
        }
      }
    }
    if (cpuAtWarmup < 0 && t >= windowStart) {
      cpuAtWarmup = cpuSeconds();
      windowStartWall = wallMs();
    }
    if (windowEndWall == 0 && t >= windowEnd) {
      windowEndWall = wallMs();
      cpuAtEnd = cpuSeconds();
    }
    // Start clients at the join rate, a pair at a time.
    while (started < clients && started < joinPerSecond * t + 2) {
      for (int k = 0; k < 2; ++k, ++started) {
        Client& c = all[static_cast<std::size_t>(started)];
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = static_cast<enet_uint16>(ports[static_cast<std::size_t>(c.id / 2) % ports.size()]);
        c.peer = enet_host_connect(hosts[c.host].host, &a, 1, 0);
        if (c.peer == nullptr) {
          c.state = Client::Failed;
          ++failedJoins;
          continue;
        }
        c.peer->data = &c;
        s3d::wire::setPeerTimeouts(c.peer, 500, 4000, 5500);
        c.state = Client::Connecting;
        hosts[c.host].dirty = true;
      }
    }
    // Sleep until a socket is readable, the next call is due or the hosts'
    // timers are checked again (at most 2 ms).
    double wait = 0.002;
    if (!schedule.empty()) wait = std::clamp(schedule.top().first - t, 0.0, wait);
    if (started < clients) wait = std::min(wait, 0.0005);
    if (spin) wait = 0;
    timespec ts{0, static_cast<long>(wait * 1e9)};
    const int n = epoll_pwait2(epollFd, ready, 256, &ts, nullptr);
    const double turnStart = now(start);
    const enet_uint32 ms = enet_time_get();
    for (int i = 0; i < n; ++i) {
      hosts[ready[i].data.u32].lastDatagram = ms;
      service(hosts[ready[i].data.u32]);
    }
    // Quiet hosts on a timer, checked once per tick: soon when they sent
    // and heard nothing since (a resend may be due), else for pings.
    if (ms != lastTimerCheck) {
      lastTimerCheck = ms;
      for (Host& h : hosts) {
        const bool awaiting = static_cast<std::uint32_t>(h.lastSend - h.lastDatagram) < 86400000u;
        if (s3d::wire::timeDifference(ms, h.lastService) >= (awaiting ? 5u : 100u)) service(h);
      }
    }
    t = now(start);
    while (!schedule.empty() && schedule.top().first <= t) {
      Client& c = all[schedule.top().second];
      schedule.pop();
      if (c.state != Client::InRoom || t >= windowEnd) continue;
      out.Clear();
      auto* r = out.mutable_rpc();
      r->set_view_id(1);
      r->set_method("RPC_Load");
      r->set_target(s3d::wire::TARGET_ALL);
      r->add_args()->set_int_value(static_cast<std::int32_t>(c.nextSeq));
      const std::size_t slot = c.nextSeq % c.sentAt.size();
      // The call that had this slot is a ring's length old: if it counted
      // and never came back, it is lost.
      if (c.counted[slot] != 0 && c.back[slot] == 0) ++lost;
      c.sentAt[slot] = t;
      c.counted[slot] = t >= windowStart ? 1 : 0;
      c.back[slot] = 0;
      ++c.nextSeq;
      send(c);
      if (t >= windowStart) ++sentInWindow;
      c.nextSend += 1.0 / rate;
      if (c.nextSend < t) c.nextSend = t + 1.0 / rate;  // fell behind: do not burst
      schedule.emplace(c.nextSend, indexOf(c.id));
    }
    for (Host& h : hosts) {
      if (!h.dirty) continue;
      h.dirty = false;
      h.lastSend = ms;
      enet_host_flush(h.host);
    }
    const double turnEnd = now(start);
    if (turnStart >= windowStart && turnStart < windowEnd && (n > 0 || !spin)) turns.push_back(turnEnd - turnStart);
  }
  if (windowEndWall == 0) {
    windowEndWall = wallMs();
    cpuAtEnd = cpuSeconds();
  }
  for (const Client& c : all) {
    for (std::size_t i = 0; i < c.counted.size(); ++i) lost += c.counted[i] != 0 && c.back[i] == 0;
  }
  if (randomJoins) {
    const double took = lastJoined - randomStart;
    std::printf("room_load: random_joins clients %d joined %d failed %lld seconds %.3f joins_per_s %.0f\n", clients,
                joinedCount, failedJoins, took, took > 0 ? joinedCount / took : 0.0);
    return 0;
  }

  int inRoom = 0;
  for (const Client& c : all) inRoom += c.state == Client::InRoom;
  long long neverJoined = 0;
  for (const Client& c : all) neverJoined += c.state != Client::InRoom && c.state != Client::Failed;
  const std::size_t samples = rtts.size();
  const double p50 = percentile(rtts, 0.5), p99 = percentile(rtts, 0.99);
  const double mx = rtts.empty() ? 0.0 : rtts.back() * 1000;
  const double turnP99 = percentile(turns, 0.99);
  std::printf(
      "room_load: clients %d in_room %d failed_joins %lld never_joined %lld sent/s %.0f received/s %.0f "
      "rtt_samples %zu lost %lld notices %lld p50_ms %.3f p99_ms %.3f max_ms %.3f load_cpu_pct %.1f "
      "turn_p99_ms %.3f window_ms %lld %lld\n",
      clients, inRoom, failedJoins, neverJoined, static_cast<double>(sentInWindow) / seconds,
      static_cast<double>(receivedInWindow) / seconds, samples, lost, refusedByServer, p50, p99, mx,
      100 * (cpuAtEnd - std::max(0.0, cpuAtWarmup)) / seconds, turnP99, windowStartWall, windowEndWall);
  for (Client& c : all) {
    if (c.peer != nullptr && c.state != Client::Failed) enet_peer_disconnect_now(c.peer, 0);
  }
  for (Host& h : hosts) enet_host_destroy(h.host);
  close(epollFd);
  return 0;
}
