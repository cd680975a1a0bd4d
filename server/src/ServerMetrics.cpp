/*
 * Turns the loops' published counters into Prometheus metric families at the moment of a scrape.
 * The constructor wraps the loop pointers in a collector, listen() opens the HTTP exposer and
 * registers the collector with it, and from then on scrapes reach Collect() on the exposer's
 * threads. Nothing is kept between scrapes: each one builds the families anew. port() answers 0
 * until a listen() has succeeded.
 */
#include "server/src/ServerMetrics.h"

#include "platform/log/Log.h"
#include "server/src/RoomLoop.h"

#include <prometheus/collectable.h>
#include <prometheus/exposer.h>
#include <prometheus/metric_family.h>

#include <exception>
#include <limits>

namespace s3d::server {
namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

class LoopCollector final : public prometheus::Collectable {
 public:
  explicit LoopCollector(std::vector<const RoomLoop*> loops) : loops_(std::move(loops)) {}

  // Runs on an exposer thread while the loops work on theirs, so it reads a loop only through
  // publishedStats() and address(). Families are made once, outside the loop, because a metric
  // name has one family and every loop adds its own samples to it.
  std::vector<MetricFamily> Collect() const override {
    MetricFamily players{"snakes3d_connected_players", "Clients connected to the loop", MetricType::Gauge, {}};
    MetricFamily rooms{"snakes3d_rooms", "Rooms the loop holds", MetricType::Gauge, {}};
    MetricFamily joins{"snakes3d_joins_total", "Players seated in a room", MetricType::Counter, {}};
    MetricFamily moves{"snakes3d_moves_total", "Clients sent to another loop for their seat", MetricType::Counter, {}};
    MetricFamily relayed{"snakes3d_messages_relayed_total", "Remote calls delivered to clients", MetricType::Counter, {}};
    MetricFamily malformed{"snakes3d_malformed_packets_total", "Packets dropped undecoded", MetricType::Counter, {}};
    MetricFamily halfOpen{"snakes3d_half_open_dropped_total", "Handshakes never completed whose slot was freed",
                          MetricType::Counter, {}};
    MetricFamily dropped{"snakes3d_datagrams_dropped_total",
                         "Datagrams the system would not send (a full socket, a refusal); the transport resends",
                         MetricType::Counter, {}};
    MetricFamily refusals{"snakes3d_refusals_total", "Requests and messages refused, by refusal code",
                          MetricType::Counter, {}};
    MetricFamily roundTrip{"snakes3d_round_trip_seconds", "Clients' round-trip times, sampled every few seconds",
                           MetricType::Histogram, {}};
    for (const RoomLoop* loop : loops_) {
      // One copy per loop and scrape, so all of a loop's samples come from the same snapshot.
      const LoopStats s = loop->publishedStats();
      const std::vector<ClientMetric::Label> labels = {{"loop", loop->address()}};
      // The family's type picks the field to fill, since only the field matching that type is
      // written out. Histograms do not go through here; they are built by hand below.
      auto add = [&](MetricFamily& f, double value) {
        ClientMetric m;
        m.label = labels;
        if (f.type == MetricType::Gauge) {
          m.gauge.value = value;
        } else {
          m.counter.value = value;
        }
        f.metric.push_back(std::move(m));
      };
      add(players, static_cast<double>(s.clients));
      add(rooms, static_cast<double>(s.rooms));
      add(joins, static_cast<double>(s.joins));
      add(moves, static_cast<double>(s.moves));
      add(relayed, static_cast<double>(s.callsRelayed));
      add(malformed, static_cast<double>(s.malformedPackets));
      add(halfOpen, static_cast<double>(s.halfOpenDropped));
      add(dropped, static_cast<double>(s.datagramsDropped));
      // Codes start at 1, so 1 to 20 are sent with kRefusalCodeCount at 21. Codes still at zero
      // are sent too, so their series exist before the first refusal.
      for (int code = 1; code < kRefusalCodeCount; ++code) {
        ClientMetric m;
        m.label = labels;
        m.label.push_back({"code", std::to_string(code)});
        m.counter.value = static_cast<double>(s.refusalsByCode[static_cast<std::size_t>(code)]);
        refusals.metric.push_back(std::move(m));
      }
      ClientMetric h;
      h.label = labels;
      h.histogram.sample_count = s.roundTripCount;
      h.histogram.sample_sum = static_cast<double>(s.roundTripSumMs) / 1000.0;
      // Prometheus buckets count everything up to their bound, so the loop's separate counts are
      // summed on the way: 3, 5, 2 become 3, 8, 10.
      std::uint64_t cumulative = 0;
      for (std::size_t b = 0; b < s.roundTripBuckets.size(); ++b) {
        cumulative += s.roundTripBuckets[b];
        ClientMetric::Bucket bucket;
        bucket.cumulative_count = cumulative;
        // Bounds go from milliseconds to seconds, 250 becoming 0.25; a bucket past the last bound
        // takes the rest, up to infinity.
        bucket.upper_bound = b < kRoundTripBoundsMs.size() ? kRoundTripBoundsMs[b] / 1000.0
                                                           : std::numeric_limits<double>::infinity();
        h.histogram.bucket.push_back(bucket);
      }
      roundTrip.metric.push_back(std::move(h));
    }
    return {players, rooms, joins, moves, relayed, malformed, halfOpen, dropped, refusals, roundTrip};
  }

 private:
  std::vector<const RoomLoop*> loops_;
};

}  // namespace

struct ServerMetrics::Impl {
  // The exposer keeps only a weak reference to a registered collector, so this pointer keeps it
  // alive. Being declared first, it is also destroyed last, after the exposer has stopped serving.
  std::shared_ptr<prometheus::Collectable> collector;
  std::unique_ptr<prometheus::Exposer> exposer;
};

ServerMetrics::ServerMetrics(std::vector<const RoomLoop*> loops) : impl_(std::make_unique<Impl>()) {
  impl_->collector = std::make_shared<LoopCollector>(std::move(loops));
}

// Defined here because unique_ptr needs the complete Impl to delete it.
ServerMetrics::~ServerMetrics() = default;

bool ServerMetrics::listen(const std::string& bindAddress, std::uint16_t port) {
  const std::string where = (bindAddress.empty() ? std::string("0.0.0.0") : bindAddress) + ":" + std::to_string(port);
  try {
    // Two threads answer requests. The constructor throws when it cannot bind, which leaves the
    // pointer unset and port() at 0.
    impl_->exposer = std::make_unique<prometheus::Exposer>(where, 2);
  } catch (const std::exception& e) {
    log::error("room server: cannot serve metrics on {}: {}", where, e.what());
    return false;
  }
  impl_->exposer->RegisterCollectable(impl_->collector);
  return true;
}

std::uint16_t ServerMetrics::port() const {
  if (!impl_->exposer) return 0;
  // Asked of the exposer rather than remembered, because a request for port 0 gets its number only
  // on binding.
  const auto ports = impl_->exposer->GetListeningPorts();
  return ports.empty() ? 0 : static_cast<std::uint16_t>(ports.front());
}

}  // namespace s3d::server
