// Load client for the room server: many clients in one process, joining in
// pairs into rooms, each sending remote calls to all at a fixed rate and
// timing the round trip of its own calls. Prints one line of figures.
//
//   bench_room_load --port P [--loops L] [--clients N] [--first K] [--rate R]
//                   [--seconds S] [--warmup W] [--join-per-second J]
//
// Clients are spread over ports P … P+L-1 (one per server loop), a pair
// always on the same port. --first numbers this process's clients so that
// several processes make distinct rooms. Loopback only.
#include "server/wire/Wire.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Client {
  int id = 0;
  ENetPeer* peer = nullptr;
  enum State { Idle, Connecting, Welcomed, Joining, InRoom, Failed } state = Idle;
  int actor = 0;
  std::uint32_t nextSeq = 0;
  double nextSend = 0;
  std::vector<double> sentAt = std::vector<double>(64, 0.0);  // by sequence, a small ring
};

double now(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
  int port = 47250, loops = 1, clients = 1000, first = 0;
  double rate = 1, seconds = 20, warmup = 5, joinPerSecond = 2000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const double v = std::atof(argv[i + 1]);
    if (a == "--port") port = static_cast<int>(v);
    else if (a == "--loops") loops = std::max(1, static_cast<int>(v));
    else if (a == "--clients") clients = std::max(2, static_cast<int>(v) / 2 * 2);
    else if (a == "--first") first = static_cast<int>(v);
    else if (a == "--rate") rate = v;
    else if (a == "--seconds") seconds = v;
    else if (a == "--warmup") warmup = v;
    else if (a == "--join-per-second") joinPerSecond = v;
    else {
      std::fprintf(stderr, "room_load: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  // Bounded in count and time, whatever was asked.
  clients = std::min(clients, 20000);
  seconds = std::min(seconds, 120.0);
  if (!s3d::wire::initTransport()) return 2;

  // One host per 4000 clients (a host addresses at most 4095 peers).
  constexpr int kPerHost = 4000;
  std::vector<ENetHost*> hosts;
  for (int i = 0; i < (clients + kPerHost - 1) / kPerHost; ++i) {
    ENetHost* h = enet_host_create(nullptr, kPerHost, 1, 0, 0);
    if (h == nullptr) {
      std::fprintf(stderr, "room_load: cannot open a socket\n");
      return 2;
    }
    hosts.push_back(h);
  }
  std::vector<Client> all(static_cast<std::size_t>(clients));
  for (int i = 0; i < clients; ++i) all[static_cast<std::size_t>(i)].id = first + i;

  const auto start = Clock::now();
  const double endAt = warmup + seconds;
  std::vector<double> rtts;
  rtts.reserve(static_cast<std::size_t>(clients * rate * seconds * 1.2) + 16);
  long long failedJoins = 0, received = 0, receivedInWindow = 0, sentInWindow = 0;
  int started = 0;
  s3d::wire::ClientMessage out;
  s3d::wire::ServerMessage in;
  std::string bytes;

  auto send = [&](Client& c) {
    out.SerializeToString(&bytes);
    s3d::wire::sendReliable(c.peer, bytes);
  };
  auto roomName = [](const Client& c) { return "load-" + std::to_string(c.id / 2); };

  while (true) {
    const double t = now(start);
    if (t >= endAt) break;
    // Start clients at the join rate, a pair at a time.
    while (started < clients && started < joinPerSecond * t + 2) {
      for (int k = 0; k < 2; ++k, ++started) {
        Client& c = all[static_cast<std::size_t>(started)];
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = static_cast<enet_uint16>(port + (c.id / 2) % loops);
        c.peer = enet_host_connect(hosts[static_cast<std::size_t>(started / kPerHost)], &a, 1, 0);
        if (c.peer == nullptr) {
          c.state = Client::Failed;
          ++failedJoins;
          continue;
        }
        c.peer->data = &c;
        s3d::wire::setPeerTimeouts(c.peer, 500, 4000, 5500);
        c.state = Client::Connecting;
      }
    }
    for (ENetHost* h : hosts) {
      ENetEvent e;
      for (int round = 0; round < 4; ++round) {
        int r = enet_host_service(h, &e, 0);
        if (r <= 0) break;
        do {
          Client& c = *static_cast<Client*>(e.peer->data);
          if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
            if (c.state != Client::InRoom) ++failedJoins;
            c.state = Client::Failed;
          } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
            const bool ok = s3d::wire::decode(e.packet->data, e.packet->dataLength, in);
            enet_packet_destroy(e.packet);
            if (!ok) continue;
            const double at = now(start);
            if (in.has_welcome()) {
              out.Clear();
              out.mutable_set_player()->set_nick_name("load" + std::to_string(c.id));
              out.mutable_set_player()->set_game_version("load");
              send(c);
              out.Clear();
              if (c.id % 2 == 0) {
                out.mutable_create_room()->set_name(roomName(c));
                out.mutable_create_room()->set_is_open(true);
                out.mutable_create_room()->set_is_visible(false);
                out.mutable_create_room()->set_max_players(2);
                send(c);
                c.state = Client::Joining;
              } else {
                c.state = Client::Welcomed;  // joins once its partner's room exists
              }
            } else if (in.has_joined()) {
              c.state = Client::InRoom;
              c.actor = in.joined().local_actor();
              c.nextSend = at + std::fmod(c.id * 0.618034, 1.0) / rate;
              if (c.id % 2 == 0) {
                Client& partner = all[static_cast<std::size_t>(c.id + 1 - first)];
                if (partner.state == Client::Welcomed) {
                  out.Clear();
                  out.mutable_join_room()->set_name(roomName(c));
                  send(partner);
                  partner.state = Client::Joining;
                }
              }
            } else if (in.has_refused()) {
              ++failedJoins;
              c.state = Client::Failed;
            } else if (in.has_rpc_call()) {
              ++received;
              if (at >= warmup) ++receivedInWindow;
              const auto& call = in.rpc_call();
              if (call.sender_actor() == c.actor && call.args_size() == 1) {
                const double sentTime = c.sentAt[call.args(0).int_value() % c.sentAt.size()];
                if (at >= warmup && sentTime >= warmup) rtts.push_back(at - sentTime);
              }
            }
          }
        } while (enet_host_check_events(h, &e) > 0);
      }
    }
    // A creator's room may exist before its partner was welcomed.
    const double t2 = now(start);
    for (Client& c : all) {
      if (c.state == Client::Welcomed) {
        Client& creator = all[static_cast<std::size_t>(c.id - 1 - first)];
        if (creator.state == Client::InRoom) {
          out.Clear();
          out.mutable_join_room()->set_name(roomName(creator));
          send(c);
          c.state = Client::Joining;
        }
      } else if (c.state == Client::InRoom && t2 >= c.nextSend) {
        out.Clear();
        auto* r = out.mutable_rpc();
        r->set_view_id(1);
        r->set_method("RPC_Load");
        r->set_target(s3d::wire::TARGET_ALL);
        r->add_args()->set_int_value(static_cast<std::int32_t>(c.nextSeq));
        c.sentAt[c.nextSeq % c.sentAt.size()] = t2;
        ++c.nextSeq;
        send(c);
        if (t2 >= warmup) ++sentInWindow;
        c.nextSend += 1.0 / rate;
        if (c.nextSend < t2) c.nextSend = t2 + 1.0 / rate;  // fell behind: do not burst
      }
    }
    for (ENetHost* h : hosts) enet_host_flush(h);
  }

  int inRoom = 0;
  for (const Client& c : all) inRoom += c.state == Client::InRoom;
  long long neverJoined = 0;
  for (const Client& c : all) neverJoined += c.state != Client::InRoom && c.state != Client::Failed;
  std::sort(rtts.begin(), rtts.end());
  auto pct = [&](double p) {
    if (rtts.empty()) return 0.0;
    return rtts[std::min(rtts.size() - 1, static_cast<std::size_t>(p * static_cast<double>(rtts.size())))] * 1000;
  };
  std::printf(
      "room_load: clients %d in_room %d failed_joins %lld never_joined %lld sent/s %.0f received/s %.0f "
      "rtt_samples %zu p50_ms %.3f p99_ms %.3f max_ms %.3f\n",
      clients, inRoom, failedJoins, neverJoined, static_cast<double>(sentInWindow) / seconds,
      static_cast<double>(receivedInWindow) / seconds, rtts.size(), pct(0.5), pct(0.99),
      rtts.empty() ? 0.0 : rtts.back() * 1000);
  for (Client& c : all) {
    if (c.peer != nullptr && c.state != Client::Failed) enet_peer_disconnect_now(c.peer, 0);
  }
  for (ENetHost* h : hosts) enet_host_destroy(h);
  return 0;
}
