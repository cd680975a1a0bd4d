#include "platform/math/Random.h"

#include <chrono>
#include <mutex>
#include <random>

namespace s3d {

void Rng::seed(uint64_t seed, uint64_t stream) {
  state_ = 0;
  increment_ = (stream << 1u) | 1u;
  nextUint32();
  state_ += seed;
  nextUint32();
}

uint32_t Rng::nextUint32() {
  uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + increment_;
  auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  auto rotation = static_cast<uint32_t>(old >> 59u);
  return (xorshifted >> rotation) | (xorshifted << ((0u - rotation) & 31u));
}

int Rng::range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // The span fits in 32 bits even for [INT_MIN, INT_MAX).
  auto span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - static_cast<int64_t>(minInclusive));
  // Reject the low (2^32 mod span) draws so every remainder is equally
  // likely (the arc4random_uniform method).
  uint32_t threshold = (0u - span) % span;
  uint32_t draw = nextUint32();
  while (draw < threshold) draw = nextUint32();
  return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(draw % span));
}

float Rng::value() {
  // 24 bits, the float's precision, over 2^24 - 1 so that 1 is reachable.
  uint32_t bits = nextUint32() >> 8u;
  return static_cast<float>(bits) / 16777215.0f;
}

float Rng::range(float minInclusive, float maxInclusive) {
  if (!(maxInclusive > minInclusive)) return minInclusive;
  double t = value();
  auto result = static_cast<float>(static_cast<double>(minInclusive) +
                                   (static_cast<double>(maxInclusive) - static_cast<double>(minInclusive)) * t);
  // Rounding to float may step just outside; the promise is the closed range.
  if (result < minInclusive) result = minInclusive;
  if (result > maxInclusive) result = maxInclusive;
  return result;
}

namespace {

struct Shared {
  std::mutex mutex;
  Rng rng;
  bool seeded = false;

  Rng& ready() {
    if (!seeded) {
      // Unseeded runs differ from each other, as a device's do.
      std::random_device device;
      uint64_t seed = (static_cast<uint64_t>(device()) << 32) ^ device() ^
                      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
      rng.seed(seed);
      seeded = true;
    }
    return rng;
  }
};

Shared& shared() {
  static Shared instance;
  return instance;
}

}  // namespace

void Random::seed(uint64_t seed) {
  Shared& s = shared();
  std::lock_guard lock(s.mutex);
  s.rng.seed(seed);
  s.seeded = true;
}

int Random::range(int minInclusive, int maxExclusive) {
  Shared& s = shared();
  std::lock_guard lock(s.mutex);
  return s.ready().range(minInclusive, maxExclusive);
}

float Random::range(float minInclusive, float maxInclusive) {
  Shared& s = shared();
  std::lock_guard lock(s.mutex);
  return s.ready().range(minInclusive, maxInclusive);
}

float Random::value() {
  Shared& s = shared();
  std::lock_guard lock(s.mutex);
  return s.ready().value();
}

}  // namespace s3d
