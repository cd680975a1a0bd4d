// Fuzz driver for the room server's decoder and message handling, built
// with the ordinary compiler: it replays a corpus, then mutates it for a
// given time. Every input is decoded as both message kinds (a decoded
// message must survive a round trip), and sent as a packet to a live room
// loop that holds a room with two players, which must keep serving.
//
//   room_decode_fuzz [--seconds S] [--seed N] [--write-corpus DIR] [CORPUS_DIR...]
#include "server/src/RoomLoop.h"
#include "server/wire/Wire.h"
#include "platform/log/Log.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Shared by the decode checks and the final liveness check. A value above zero ends the mutation
// loop after its current batch and makes main return 1.
int failures = 0;

// Counts and reports but does not stop, so the other checks on the same input still run. Only the
// input's size is printed, not its bytes.
void fail(const char* what, const std::string& input) {
  ++failures;
  std::fprintf(stderr, "room_decode_fuzz: %s (input of %zu bytes)\n", what, input.size());
}

// One input may decode as both kinds, so each is tried on its own; failing to decode is no
// failure. The second serialization is compared with the first, not with the input, because
// protobuf accepts several encodings of one message.
void checkDecode(const std::string& input) {
  s3d::wire::ClientMessage c;
  if (s3d::wire::decode(input.data(), input.size(), c)) {
    s3d::wire::ClientMessage again;
    const std::string bytes = c.SerializeAsString();
    if (!s3d::wire::decode(bytes.data(), bytes.size(), again) || again.SerializeAsString() != bytes) {
      fail("a decoded client message did not survive a round trip", input);
    }
  }
  s3d::wire::ServerMessage s;
  if (s3d::wire::decode(input.data(), input.size(), s)) {
    const std::string bytes = s.SerializeAsString();
    s3d::wire::ServerMessage again;
    if (!s3d::wire::decode(bytes.data(), bytes.size(), again) || again.SerializeAsString() != bytes) {
      fail("a decoded server message did not survive a round trip", input);
    }
  }
}

// Well-formed client messages for mutation to start from. One message object is reused, so it is
// cleared before each new request is filled in.
std::vector<std::string> seeds() {
  using namespace s3d::wire;
  std::vector<std::string> out;
  auto add = [&](const ClientMessage& m) { out.push_back(m.SerializeAsString()); };
  ClientMessage m;
  m.mutable_set_player()->set_nick_name("Guest_7");
  m.mutable_set_player()->set_game_version("0.0.1");
  add(m);
  m.Clear();
  m.mutable_join_random();
  add(m);
  m.Clear();
  m.mutable_create_room()->set_name("42");
  m.mutable_create_room()->set_is_open(true);
  m.mutable_create_room()->set_is_visible(true);
  m.mutable_create_room()->set_max_players(2);
  add(m);
  m.Clear();
  // The same name as the room LiveLoop::start creates, so this request reaches a room that exists.
  m.mutable_join_room()->set_name("fuzz");
  add(m);
  m.Clear();
  m.mutable_leave_room()->set_become_inactive(true);
  add(m);
  m.Clear();
  m.mutable_load_level()->set_build_index(4);
  add(m);
  m.Clear();
  auto* r = m.mutable_rpc();
  r->set_view_id(2);
  r->set_method("RPC_UpdateUserSelection");
  r->set_target(TARGET_ALL);
  r->add_args()->set_int_value(3);
  r->add_args()->set_bool_value(true);
  r->add_args()->set_string_value("1");
  r->add_args()->set_float_value(0.5f);
  add(m);
  m.Clear();
  m.mutable_get_count();
  add(m);
  return out;
}

// Applies one to four random edits to a copy of the input. The pool must not be empty, as its size
// is used as a divisor.
std::string mutate(const std::string& in, const std::vector<std::string>& pool, std::mt19937_64& rng) {
  std::string s = in;
  const int rounds = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < rounds; ++i) {
    // Taken again each round, since the previous edit may have changed the length. For an empty
    // string it is 0, which is valid only for inserting.
    const std::size_t at = s.empty() ? 0 : rng() % s.size();
    switch (rng() % 7) {
      case 0:
        // Flips a single bit of one byte.
        if (!s.empty()) s[at] = static_cast<char>(s[at] ^ (1u << (rng() % 8)));
        break;
      // Works on an empty string too, so an input cut to nothing can grow again.
      case 1: s.insert(s.begin() + static_cast<long>(at), static_cast<char>(rng())); break;
      case 2:
        // The count is clipped at the end: erasing 4 bytes from the last position removes just
        // one.
        if (!s.empty()) s.erase(at, 1 + rng() % 4);
        break;
      case 3: {
        static const unsigned char interesting[] = {0x00, 0x01, 0x7f, 0x80, 0xff, 0x0a, 0x12, 0x3a, 0x08};
        if (!s.empty()) s[at] = static_cast<char>(interesting[rng() % sizeof interesting]);
        break;
      }
      case 4: {
        const std::string& other = pool[rng() % pool.size()];
        // Splices in the tail of another input, from a random offset to its end.
        if (!other.empty()) s.insert(at, other.substr(rng() % other.size()));
        break;
      }
      case 5:
        // The new length is below the old one, and may be 0.
        if (s.size() > 1) s.resize(rng() % s.size());
        break;
      // Repeats the start of the input: with 10 bytes and a position of 4, the result has 14.
      case 6: s.append(s.substr(0, at)); break;
    }
    // Checked each round, because splicing and repeating could otherwise keep enlarging the input.
    if (s.size() > 8192) s.resize(8192);
  }
  return s;
}

// A live loop with a room of two: inputs arrive from one member.
struct LiveLoop {
  s3d::server::RoomLoop loop;
  ENetHost* host = nullptr;
  ENetPeer* sender = nullptr;
  ENetPeer* partner = nullptr;
  // Simulated seconds handed to the loop, advanced by 0.001 per step whatever the real time. It
  // must only move forward.
  double now = 0;

  static s3d::server::ServerSettings settings() {
    s3d::server::ServerSettings s;
    s.maxClients = 8;
    // Mutated input is often malformed and comes far faster than play, so this limit and the next
    // are set very high: 1073741824 packets and 1048576 calls per second.
    s.maxMalformedPackets = 1 << 30;
    s.maxCallsPerSecond = 1 << 20;
    return s;
  }

  LiveLoop() : loop(settings()) {}
  ~LiveLoop() {
    // Still null when start failed before creating the host.
    if (host) enet_host_destroy(host);
  }

  // Runs the server before and after the client host, so traffic can go both ways within one
  // round. Replies are freed unread, so code that needs an answer must service the host itself.
  void pump(int rounds = 1) {
    ENetEvent e;
    for (int i = 0; i < rounds; ++i) {
      now += 0.001;
      loop.pump(now, 0);
      while (enet_host_service(host, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      }
      loop.pump(now, 1);
    }
  }

  void sendFrom(ENetPeer* peer, const std::string& bytes) { s3d::wire::sendReliable(peer, bytes); }

  // Must succeed before anything is sent through the peers. Port 0 lets the system pick a free
  // port, which is read back once listening.
  bool start() {
    if (!loop.listen(0, "127.0.0.1")) return false;
    host = enet_host_create(nullptr, 2, 1, 0, 0);
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = loop.port();
    // This only begins the handshake; the connection completes while both sides are pumped below.
    sender = enet_host_connect(host, &a, 1, 0);
    partner = enet_host_connect(host, &a, 1, 0);
    for (int i = 0; i < 2000 && loop.stats().clients < 2; ++i) pump();
    for (int i = 0; i < 50; ++i) pump();  // let both connections settle
    if (loop.stats().clients < 2) return false;
    s3d::wire::ClientMessage m;
    m.mutable_create_room()->set_name("fuzz");
    m.mutable_create_room()->set_max_players(2);
    sendFrom(partner, m.SerializeAsString());
    // The room must exist before the other peer asks to join, and ENet keeps no order between
    // separate peers.
    pump(20);
    m.Clear();
    m.mutable_join_room()->set_name("fuzz");
    sendFrom(sender, m.SerializeAsString());
    pump(20);
    return loop.stats().rooms == 1;
  }
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 2;
  std::uint64_t seed = 1;
  std::string writeTo;
  std::vector<std::string> dirs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (a == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--write-corpus" && i + 1 < argc) {
      writeTo = argv[++i];
    } else {
      dirs.push_back(a);
    }
  }
  s3d::log::setThreshold(s3d::log::Level::Off);
  if (!s3d::wire::initTransport()) return 2;

  std::vector<std::string> pool = seeds();
  // Writes just the built-in seeds and exits before any corpus is read or the loop is started.
  if (!writeTo.empty()) {
    std::filesystem::create_directories(writeTo);
    for (std::size_t i = 0; i < pool.size(); ++i) {
      std::ofstream(std::filesystem::path(writeTo) / ("seed-" + std::to_string(i)), std::ios::binary) << pool[i];
    }
    return 0;
  }
  for (const std::string& d : dirs) {
    std::error_code ec;
    // With the error code, a directory that cannot be opened gives an empty range instead of
    // throwing, and is reported below.
    for (const auto& entry : std::filesystem::directory_iterator(d, ec)) {
      std::ifstream in(entry.path(), std::ios::binary);
      pool.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (ec) std::fprintf(stderr, "room_decode_fuzz: cannot read the corpus %s: %s\n", d.c_str(), ec.message().c_str());
  }

  LiveLoop live;
  if (!live.start()) {
    std::fprintf(stderr, "room_decode_fuzz: the live room loop did not start\n");
    return 2;
  }

  std::uint64_t runs = 0;
  std::uint64_t sent = 0;
  // Checks the input directly, then sends it as a packet. Pumping once per 32 inputs lets packets
  // reach the server in bursts.
  auto feed = [&](const std::string& input) {
    checkDecode(input);
    ++runs;
    live.sendFrom(live.sender, input);
    if (++sent % 32 == 0) live.pump();
  };
  for (const std::string& s : pool) feed(s);

  std::mt19937_64 rng(seed);
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  // The clock is read once per 64 inputs. A seed repeats the same sequence for the same pool, but
  // the time limit decides how far it gets.
  while (Clock::now() < end && failures == 0) {
    for (int i = 0; i < 64; ++i) feed(mutate(pool[rng() % pool.size()], pool, rng));
  }
  // Delivers what is still queued, such as a remainder of fewer than 32 inputs, before the final
  // question.
  live.pump(50);

  // The loop must still serve: a count request is answered.
  s3d::wire::ClientMessage ask;
  ask.mutable_get_count();
  // Asked by the partner, which has sent no mutated input.
  live.sendFrom(live.partner, ask.SerializeAsString());
  bool answered = false;
  for (int i = 0; i < 2000 && !answered; ++i) {
    // Steps by hand instead of calling live.pump, which would discard the awaited reply.
    live.now += 0.001;
    live.loop.pump(live.now, 1);
    ENetEvent e;
    while (enet_host_service(live.host, &e, 0) > 0) {
      if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
      s3d::wire::ServerMessage m;
      // A count sent to the other peer proves nothing here, since its own inputs may have asked
      // for one.
      if (e.peer == live.partner && s3d::wire::decode(e.packet->data, e.packet->dataLength, m) && m.has_count()) {
        answered = true;
      }
      enet_packet_destroy(e.packet);
    }
  }
  if (!answered) fail("the room loop stopped answering", {});
  const auto stats = live.loop.stats();
  std::printf("room_decode_fuzz: %llu inputs, %llu malformed, %llu refused, %d failures\n",
              static_cast<unsigned long long>(runs), static_cast<unsigned long long>(stats.malformedPackets),
              static_cast<unsigned long long>(stats.refusals), failures);
  return failures == 0 ? 0 : 1;
}
