// Random numbers for the scripts: one process-wide seedable stream (Random)
// and a value type (Rng) for code that wants a stream of its own.
//
// The generator is PCG32 (O'Neill's pcg32, XSH-RR 64/32), written out here
// together with the mapping to ranges, so a seed gives the same numbers on
// every build; no std distribution is involved (their results differ
// between standard libraries). Integer ranges are exactly uniform.
//
// range(a, b) with b <= a answers a, for integers and floats alike.
// Until Random::seed is called the process-wide stream starts from a seed
// taken from the system, so runs differ as they do on a device.
#pragma once

#include <cstdint>

namespace s3d {

class Rng {
 public:
  // The same seed always gives the same sequence.
  explicit Rng(uint64_t seed = 0) { this->seed(seed); }
  Rng(uint64_t seed, uint64_t stream) { this->seed(seed, stream); }

  void seed(uint64_t seed) { this->seed(seed, kDefaultStream); }
  // The reference pcg32_srandom_r(state, stream).
  void seed(uint64_t seed, uint64_t stream);

  // 32 uniformly random bits.
  uint32_t nextUint32();
  // An integer in [minInclusive, maxExclusive), each equally likely.
  int range(int minInclusive, int maxExclusive);
  // A float in [minInclusive, maxInclusive].
  float range(float minInclusive, float maxInclusive);
  // A float in [0, 1], both ends included.
  float value();

  friend bool operator==(const Rng&, const Rng&) = default;

 private:
  static constexpr uint64_t kDefaultStream = 0xda3e39cb94b95bdbULL;  // the reference default
  uint64_t state_ = 0;
  uint64_t increment_ = 1;
};

// The process-wide stream. Safe to call from any thread (one lock), though a
// seeded run is only reproducible when one thread draws.
class Random {
 public:
  static void seed(uint64_t seed);
  static int range(int minInclusive, int maxExclusive);
  static float range(float minInclusive, float maxInclusive);
  static float value();
};

}  // namespace s3d
