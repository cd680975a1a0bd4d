// How fair the board's die is, from each state a die can be in before a
// throw: asleep at its home as a game starts it, resting where the last
// throw left it, and resting after the stuck rescue dropped it from its home.
// For each state it throws the die many times with the real physics, one
// fixed step per frame, and prints the face counts, the chi-square of the
// totals against a fair die (5 degrees of freedom), how often the face up
// before the throw stays up ("kept") and how often the face that lay
// underneath comes up ("under"; a fair die does each one time in six), and the
// chi-square of the previous-face x new-face table against independence
// (25 degrees of freedom; not defined when every throw starts from the
// same face), and how long a throw takes from the push to its reading
// (mean and 95th percentile, seconds of game time).
//
//   bench_die_fairness [throws per state, default 30000] [seed, default 1]
//                      [--tables] [--state=home|falling|thrown|rescued|unturned|physics]
//
// --tables also prints each state's previous-face x new-face table;
// --state= measures one state only.
//
// Four states of the game at 30,000 throws each, and for comparison a tenth
// of that from a die that starts with no turn at all, and a tenth after a
// throw with the die's turn in flight left out (the physics alone decides
// the face; over many throws the face underneath comes up too seldom).
// A chi-square above 15.09 (totals) or 44.31 (independence) is a bias at
// the 1% level; over 30,000 throws a face that comes up 2% more often than
// it should (17.0% instead of 16.7%) already shows.
#include "board/BoardEvents.h"
#include "dice/DieApplyFource.h"
#include "dice/DisplayDieValue.h"
#include "engine/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/math/Euler.h"
#include "platform/math/Random.h"
#include "platform/physics/Rigidbody.h"
#include "scenes/BoardLayout.h"
#include "scenes/BoardScene.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace s3d;

namespace {

constexpr float kStep = 0.02f;            // one fixed step per frame
constexpr int kMaxFramesPerThrow = 1500;  // 30 s: a throw that long counts as unread

struct Tally {
  std::array<long, 6> faces{};
  std::array<std::array<long, 6>, 6> after{};  // [face up before][face read]
  long kept = 0;
  long throws = 0;
  long unread = 0;
  long rescues = 0;
  std::vector<int> restFrames;  // of each read throw, from the push to the reading

  void add(int before, int read) {
    ++throws;
    ++faces[static_cast<std::size_t>(read - 1)];
    ++after[static_cast<std::size_t>(before - 1)][static_cast<std::size_t>(read - 1)];
    if (before == read) ++kept;
  }
  double chiTotals() const {
    const double expected = static_cast<double>(throws) / 6.0;
    double chi = 0;
    for (long n : faces) chi += (static_cast<double>(n) - expected) * (static_cast<double>(n) - expected) / expected;
    return throws ? chi : 0;
  }
  // Against independence of the two faces; -1 when fewer than two faces
  // ever came before a throw (the table has a single row).
  double chiIndependence() const {
    std::array<double, 6> rows{}, cols{};
    double total = 0;
    int rowsUsed = 0;
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j < 6; ++j) {
        rows[i] += static_cast<double>(after[i][j]);
        cols[j] += static_cast<double>(after[i][j]);
        total += static_cast<double>(after[i][j]);
      }
    }
    for (double r : rows) rowsUsed += r > 0 ? 1 : 0;
    if (rowsUsed < 2) return -1;
    double chi = 0;
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j < 6; ++j) {
        const double expected = rows[i] * cols[j] / total;
        if (expected > 0) {
          const double d = static_cast<double>(after[i][j]) - expected;
          chi += d * d / expected;
        }
      }
    }
    return chi;
  }
};

// One die on the board slab, as the board scene builds it.
class Rig {
 public:
  explicit Rig(std::uint64_t seed, bool unturned = false,
               const scenes::board::DieSettings& settings = scenes::board::boardDie()) {
    Engine& engine = Engine::get();
    engine.reset();
    Random::seed(seed);
    SceneManager::registerScene("dieFairnessBench", [settings] { scenes::board::buildDieRig(settings); });
    SceneManager::loadScene("dieFairnessBench");
    engine.frame(0);
    GameObject* dieObject = GameObject::find("die");
    die_ = dieObject->getComponent<DieApplyFource>();
    body_ = dieObject->getComponent<Rigidbody>();
    reading_ = dieObject->getComponent<DisplayDieValue>();
    if (unturned) body_->setRotation(kIdentity);
    BoardEvents::dieValueReported.subscribe(this, [this](std::int32_t v) { reported_ = v; });
    BoardEvents::dieRescued.subscribe(this, [this] { ++rescues_; });
  }
  ~Rig() {
    BoardEvents::dieValueReported.unsubscribe(this);
    BoardEvents::dieRescued.unsubscribe(this);
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  bool settle() {
    for (int i = 0; i < kMaxFramesPerThrow; ++i) {
      if (body_->isSleeping()) return true;
      Engine::get().frame(kStep);
    }
    return body_->isSleeping();
  }
  // The face nearest the top, by the die's own face orientation table.
  int faceNow() const {
    const Vec3 up = glm::inverse(body_->rotation()) * Vec3(0, 1, 0);
    int best = 0;
    float bestDot = -2;
    for (const auto& [face, angles] : reading_->faceAngles()) {
      const float dot = glm::dot(up, glm::inverse(quatFromEuler(angles)) * Vec3(0, 1, 0));
      if (dot > bestDot) {
        bestDot = dot;
        best = face;
      }
    }
    return best;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) Engine::get().frame(kStep);
  }
  // Throws and waits for the reading; 0 when it never came.
  int throwOnce() {
    reported_ = 0;
    die_->throwDieNow();
    lastFrames_ = 0;
    for (; lastFrames_ < kMaxFramesPerThrow && reported_ == 0; ++lastFrames_) Engine::get().frame(kStep);
    return reported_;
  }
  // The frames the last throw took to be read.
  int lastFrames() const { return lastFrames_; }
  // What the stuck rescue does: back to the home position, orientation and
  // motion as they are, to fall again.
  void dropFromHome() { body_->setPosition(scenes::board::dieHome()); }
  long rescues() const { return rescues_; }

 private:
  DieApplyFource* die_ = nullptr;
  Rigidbody* body_ = nullptr;
  DisplayDieValue* reading_ = nullptr;
  int reported_ = 0;
  int lastFrames_ = 0;
  long rescues_ = 0;
};

void record(Tally& tally, const Rig& rig, int before, int read) {
  if (read == 0) {
    ++tally.unread;
  } else {
    tally.add(before, read);
    tally.restFrames.push_back(rig.lastFrames());
  }
}

// A new game each time: the die falls from its home as the scene turned
// it, goes to sleep, and is thrown once. `unturned` puts it down with no
// turn at all instead, its axes along the spin's world axes.
Tally fromHome(long throws, std::uint64_t seed, bool unturned) {
  Tally tally;
  for (long t = 0; t < throws; ++t) {
    Rig rig(seed * 1'000'003 + static_cast<std::uint64_t>(t), unturned);
    rig.settle();
    const int before = rig.faceNow();
    record(tally, rig, before, rig.throwOnce());
    tally.rescues += rig.rescues();
  }
  return tally;
}

// A new game each time, thrown by a quick first tap while the die is still
// falling or bouncing from its home (0.16 to 0.6 s after the start).
Tally whileFalling(long throws, std::uint64_t seed) {
  Tally tally;
  for (long t = 0; t < throws; ++t) {
    Rig rig(seed * 1'000'003 + static_cast<std::uint64_t>(t));
    rig.frames(Random::range(8, 31));
    const int before = rig.faceNow();
    record(tally, rig, before, rig.throwOnce());
    tally.rescues += rig.rescues();
  }
  return tally;
}

// One long game: each throw from wherever the last one left the die.
// `settings` may leave out the die's turn in flight, to show what the
// physics alone gives.
Tally afterThrows(long throws, std::uint64_t seed,
                  const scenes::board::DieSettings& settings = scenes::board::boardDie()) {
  Tally tally;
  Rig rig(seed, false, settings);
  rig.settle();
  for (long t = 0; t < throws; ++t) {
    const int before = rig.faceNow();
    record(tally, rig, before, rig.throwOnce());
  }
  tally.rescues = rig.rescues();
  return tally;
}

// Each throw after the die was rescued: moved back to its home position
// as it lay, fallen again and come to rest.
Tally afterRescues(long throws, std::uint64_t seed) {
  Tally tally;
  Rig rig(seed);
  rig.settle();
  for (long t = 0; t < throws; ++t) {
    rig.dropFromHome();
    rig.settle();
    const int before = rig.faceNow();
    record(tally, rig, before, rig.throwOnce());
  }
  tally.rescues = rig.rescues();
  return tally;
}

// The previous-face x new-face table, each cell as its standardised
// residual against independence: beyond about +-3 a cell is off.
void printTable(const Tally& t) {
  std::array<double, 6> rows{}, cols{};
  double total = 0;
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) {
      rows[i] += static_cast<double>(t.after[i][j]);
      cols[j] += static_cast<double>(t.after[i][j]);
      total += static_cast<double>(t.after[i][j]);
    }
  }
  for (int i = 0; i < 6; ++i) {
    if (rows[i] == 0) continue;
    std::printf("    from %d:", i + 1);
    for (int j = 0; j < 6; ++j) {
      const double expected = rows[i] * cols[j] / total;
      std::printf(" %6ld (%+5.1f)", t.after[i][j],
                  expected > 0 ? (static_cast<double>(t.after[i][j]) - expected) / std::sqrt(expected) : 0.0);
    }
    std::printf("\n");
  }
}

bool gTables = false;

void print(const char* state, const Tally& t, double seconds) {
  std::printf("%-18s %7ld throws  faces", state, t.throws);
  for (long n : t.faces) std::printf(" %6ld", n);
  std::printf("  chi2 %7.2f", t.chiTotals());
  long turnedOver = 0;  // the face that lay underneath came up
  for (int i = 0; i < 6; ++i) turnedOver += t.after[static_cast<std::size_t>(i)][static_cast<std::size_t>(5 - i)];
  std::printf("  under %5.1f%%",
              t.throws ? 100.0 * static_cast<double>(turnedOver) / static_cast<double>(t.throws) : 0.0);
  std::printf("  kept %5.1f%%", t.throws ? 100.0 * static_cast<double>(t.kept) / static_cast<double>(t.throws) : 0.0);
  const double independence = t.chiIndependence();
  if (independence < 0) {
    std::printf("  indep      -");
  } else {
    std::printf("  indep %6.2f", independence);
  }
  std::printf("  unread %ld  rescues %ld", t.unread, t.rescues);
  if (!t.restFrames.empty()) {
    std::vector<int> sorted = t.restFrames;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (int f : sorted) sum += f;
    std::printf("  rest %.2f s (p95 %.2f)", sum / static_cast<double>(sorted.size()) * kStep,
                sorted[sorted.size() * 95 / 100] * kStep);
  }
  std::printf("  %.1f s\n", seconds);
  if (gTables) printTable(t);
  std::fflush(stdout);
}

template <typename F>
void measure(const char* state, F&& f) {
  const auto start = std::chrono::steady_clock::now();
  const Tally tally = f();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  print(state, tally, seconds);
}

}  // namespace

int main(int argc, char** argv) {
  long throws = 30'000;
  std::uint64_t seed = 1;
  std::string only;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--tables") {
      gTables = true;
    } else if (arg.starts_with("--state=")) {
      only = arg.substr(8);
    } else if (positional == 0) {
      throws = std::strtol(arg.c_str(), nullptr, 10);
      ++positional;
    } else if (positional == 1) {
      seed = std::strtoull(arg.c_str(), nullptr, 10);
      ++positional;
    } else {
      throws = 0;
    }
  }
  if (throws <= 0) {
    std::fprintf(stderr, "usage: %s [throws per state > 0] [seed] [--tables] [--state=NAME]\n", argv[0]);
    return 2;
  }
  log::setThreshold(log::Level::Error);
  std::printf("die fairness: %ld throws from each state, seed %llu (faces 1..6)\n", throws,
              static_cast<unsigned long long>(seed));
  auto wanted = [&](const char* state) { return only.empty() || only == state; };
  if (wanted("home")) measure("asleep at home", [&] { return fromHome(throws, seed, false); });
  if (wanted("falling")) measure("falling from home", [&] { return whileFalling(throws, seed); });
  if (wanted("thrown")) measure("after a throw", [&] { return afterThrows(throws, seed); });
  if (wanted("rescued")) measure("after a rescue", [&] { return afterRescues(throws, seed); });
  // For comparison: a die that starts a game with no turn, as it once did.
  if (wanted("unturned")) measure("unturned at home", [&] { return fromHome(throws / 10, seed, true); });
  // For comparison: after a throw, with the die left to the physics alone
  // (no turn in flight).
  if (wanted("physics")) {
    scenes::board::DieSettings physicsAlone = scenes::board::boardDie();
    physicsAlone.turnInFlight = false;
    measure("physics alone", [&] { return afterThrows(throws / 10, seed, physicsAlone); });
  }
  std::printf(
      "critical values at 1%%: totals 15.09 (5 dof), independence 44.31 (25 dof); fair kept and under 16.7%%\n");
  return 0;
}
