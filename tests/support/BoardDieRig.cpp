/*
 * Throws a die under real physics and gathers the results in a ThrowStats. throwDie keeps one
 * scene and throws the die again from where it lies, while throwFromHome builds the scene anew for
 * each throw. Both reset the engine, seed the random numbers, load the rig and let the die fall
 * asleep, then throw it and step frames until the event callback sets a non-zero value or the
 * frame limit is reached. The callbacks are keyed by the address of the local stats and write to
 * locals, so they are unsubscribed before the function returns.
 */
#include "support/BoardDieRig.h"

#include "board/BoardEvents.h"
#include "dice/DieApplyFource.h"
#include "dice/DisplayDieValue.h"
#include "engine/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/math/Euler.h"
#include "platform/math/Random.h"
#include "platform/physics/Rigidbody.h"
#include "scenes/BoardScene.h"

#include <algorithm>
#include <vector>

namespace s3d::testing {
namespace {

constexpr float kStep = 0.02f;            // one fixed step per frame
constexpr int kMaxFramesPerThrow = 1500;  // 30 s: a throw that long counts as unread

// A face's outward normal in the die's own axes, by the die's own face
// orientation table (the turn that puts the face on top).
Vec3 faceNormal(const DisplayDieValue& reading, int face) {
  // The table's turn carries the face to the top, so undoing that turn on the up vector gives
  // where the face sits on the unturned die. If a quarter turn about x brings the side at -z to
  // the top, the result is (0, 0, -1).
  return glm::inverse(quatFromEuler(reading.faceAngles().at(face))) * Vec3(0, 1, 0);
}

// The face whose normal points nearest the world direction.
int faceToward(const DisplayDieValue& reading, Quat rotation, Vec3 direction) {
  // The direction is brought into the die's axes once, so it can be compared with normals that
  // don't change as the die turns.
  const Vec3 local = glm::inverse(rotation) * direction;
  int best = 0;
  // Dot products of unit vectors lie between -1 and 1, so the first face always beats -2. On a tie
  // the earlier entry stays.
  float bestDot = -2;
  for (const auto& entry : reading.faceAngles()) {
    const float dot = glm::dot(local, faceNormal(reading, entry.first));
    if (dot > bestDot) {
      bestDot = dot;
      best = entry.first;
    }
  }
  return best;
}

int faceUp(const DisplayDieValue& reading, Quat rotation) { return faceToward(reading, rotation, Vec3(0, 1, 0)); }

void summariseRestTimes(ThrowStats& stats, std::vector<double>& restTimes) {
  // With no throw read, the times stay at zero and nothing is divided by zero.
  if (restTimes.empty()) return;
  double sum = 0;
  for (double r : restTimes) sum += r;
  stats.meanRestSeconds = sum / static_cast<double>(restTimes.size());
  // The percentile and the maximum below both rely on ascending order. The caller's vector is
  // sorted in place.
  std::sort(restTimes.begin(), restTimes.end());
  // Whole-number division picks the index: 200 times give index 190, one time gives index 0. It
  // stays below the size.
  stats.p95RestSeconds = restTimes[restTimes.size() * 95 / 100];
  stats.maxRestSeconds = restTimes.back();
}

}  // namespace

double ThrowStats::chiSquareTotals() const {
  int total = 0;
  for (int n : faces) total += n;
  if (total == 0) return 0;
  const double expected = total / 6.0;
  double chi = 0;
  // With 60 throws 10 are expected per face, so a face seen 16 times adds 36 / 10 = 3.6.
  for (int n : faces) chi += (n - expected) * (n - expected) / expected;
  return chi;
}

double ThrowStats::chiSquareIndependence() const {
  std::array<double, 6> rows{}, cols{};
  double total = 0;
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) {
      rows[i] += after[i][j];
      cols[j] += after[i][j];
      total += after[i][j];
    }
  }
  if (total == 0) return 0;
  double chi = 0;
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) {
      // A row total of 10 and a column total of 12 out of 60 give an expected count of 2.
      const double expected = rows[i] * cols[j] / total;
      // A face that never came up leaves a row or column of zeros, and dividing by its expected
      // count would give NaN.
      if (expected > 0) chi += (after[i][j] - expected) * (after[i][j] - expected) / expected;
    }
  }
  return chi;
}

ThrowStats throwDie(const scenes::board::DieSettings& settings, int throws, std::uint64_t seed) {
  Engine& engine = Engine::get();
  engine.reset();
  Random::seed(seed);
  SceneManager::registerScene("dieFairnessRig", [settings] { scenes::board::buildDieRig(settings); });
  SceneManager::loadScene("dieFairnessRig");
  // A frame of zero length lets the scene load, so the die can be found before any time has
  // passed.
  engine.frame(0);

  GameObject* dieObject = GameObject::find("die");
  auto* die = dieObject->getComponent<DieApplyFource>();
  auto* body = dieObject->getComponent<Rigidbody>();
  const auto& reading = *dieObject->getComponent<DisplayDieValue>();

  ThrowStats stats;
  int reported = 0;
  int lastValue = 0;
  BoardEvents::dieValueReported.subscribe(&stats, [&](std::int32_t v) { reported = v; });
  BoardEvents::dieRescued.subscribe(&stats, [&] { ++stats.rescues; });

  // Let the die fall from its home and come to rest first.
  for (int i = 0; i < kMaxFramesPerThrow && !body->isSleeping(); ++i) engine.frame(kStep);
  // Taken once after the first fall; the heights of all later throws are measured from it.
  const float restHeight = body->position().y;

  std::vector<double> restTimes;
  // A centre this high above its resting height keeps every corner off the
  // board, however the die is turned.
  const float aloft = settings.size;
  for (int t = 0; t < throws; ++t) {
    // Kept in the die's own axes, so the same face can be followed through the flight by applying
    // the current rotation.
    const Vec3 underneath = faceNormal(reading, faceToward(reading, body->rotation(), Vec3(0, -1, 0)));
    bool underCameUp = false;
    bool rose = false, cameDown = false;  // the first flight, up to the first landing
    // Zero means no report yet. Clearing it just before the throw drops a value reported while the
    // die was settling.
    reported = 0;
    die->throwDieNow();
    int frames = 0;
    while (reported == 0 && frames < kMaxFramesPerThrow) {
      engine.frame(kStep);
      ++frames;
      const float height = body->position().y - restHeight;
      stats.maxHeight = std::max(stats.maxHeight, height);
      // Once the die has risen past this height and dropped back, cameDown stays set, so a high
      // bounce is not taken for the first flight.
      if (height > aloft && !cameDown) {
        rose = true;
        // A height above 0.5 on the unit normal means the face points within 60 degrees of
        // straight up.
        if ((body->rotation() * underneath).y > 0.5f) underCameUp = true;
      } else if (rose) {
        cameDown = true;
      }
    }
    if (underCameUp) ++stats.underUpAloft;
    if (reported == 0) {
      // An unread throw adds no face and no time, and lastValue keeps the last value that was
      // read.
      ++stats.unread;
      continue;
    }
    ++stats.throws;
    restTimes.push_back(frames * kStep);
    ++stats.faces[static_cast<std::size_t>(reported - 1)];
    // The first value read has no predecessor and is left out of the table. A 3 followed by a 5
    // counts in after[2][4].
    if (lastValue != 0) ++stats.after[static_cast<std::size_t>(lastValue - 1)][static_cast<std::size_t>(reported - 1)];
    lastValue = reported;
  }
  BoardEvents::dieValueReported.unsubscribe(&stats);
  BoardEvents::dieRescued.unsubscribe(&stats);

  summariseRestTimes(stats, restTimes);
  engine.reset();
  return stats;
}

ThrowStats throwFromHome(const scenes::board::DieSettings& settings, int games, std::uint64_t seed, bool unturned) {
  Engine& engine = Engine::get();
  ThrowStats stats;
  std::vector<double> restTimes;
  int reported = 0;
  for (int g = 0; g < games; ++g) {
    engine.reset();
    // Each game has its own seed, so the games differ but a run can be repeated: seed 100 gives
    // 100, 101, 102 and so on.
    Random::seed(seed + static_cast<std::uint64_t>(g));
    SceneManager::registerScene("dieFairnessRig", [settings] { scenes::board::buildDieRig(settings); });
    SceneManager::loadScene("dieFairnessRig");
    engine.frame(0);
    GameObject* dieObject = GameObject::find("die");
    auto* die = dieObject->getComponent<DieApplyFource>();
    auto* body = dieObject->getComponent<Rigidbody>();
    // This must come before the fall below, which then starts from the unturned pose.
    if (unturned) body->setRotation(kIdentity);
    BoardEvents::dieValueReported.subscribe(&stats, [&](std::int32_t v) { reported = v; });
    BoardEvents::dieRescued.subscribe(&stats, [&] { ++stats.rescues; });

    for (int i = 0; i < kMaxFramesPerThrow && !body->isSleeping(); ++i) engine.frame(kStep);
    // There is no earlier throw in a new game, so the previous face is read from the resting pose.
    // That is why the table needs no guard here and its sum equals throws.
    const int before = faceUp(*dieObject->getComponent<DisplayDieValue>(), body->rotation());
    reported = 0;
    die->throwDieNow();
    int frames = 0;
    while (reported == 0 && frames < kMaxFramesPerThrow) {
      engine.frame(kStep);
      ++frames;
    }
    BoardEvents::dieValueReported.unsubscribe(&stats);
    BoardEvents::dieRescued.unsubscribe(&stats);
    if (reported == 0) {
      ++stats.unread;
      continue;
    }
    ++stats.throws;
    restTimes.push_back(frames * kStep);
    ++stats.faces[static_cast<std::size_t>(reported - 1)];
    ++stats.after[static_cast<std::size_t>(before - 1)][static_cast<std::size_t>(reported - 1)];
  }
  summariseRestTimes(stats, restTimes);
  engine.reset();
  return stats;
}

}  // namespace s3d::testing
