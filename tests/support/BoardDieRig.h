// A die on the board and nothing else, thrown again and again with the
// real physics, one fixed step per frame, to measure what the throws give:
// the faces, whether a throw depends on the face that was up before it, how
// long the die takes to rest and how high it flies.
#pragma once

#include "scenes/BoardLayout.h"

#include <array>
#include <cstdint>

namespace s3d::testing {

struct ThrowStats {
  int throws = 0;
  std::array<int, 6> faces{};                 // faces 1..6
  std::array<std::array<int, 6>, 6> after{};  // [previous face][new face]
  int rescues = 0;
  int unread = 0;              // throws not read within the time limit
  double meanRestSeconds = 0;  // from the push to the report
  double p95RestSeconds = 0;
  double maxRestSeconds = 0;
  float maxHeight = 0;  // of the die's centre above its resting height
  // Throws in which the face that lay underneath before the throw turned
  // to point up (more than 60 degrees above the horizon) while the die was
  // in the air, clear of the board, before any bounce could turn it.
  int underUpAloft = 0;
  // Chi-square of the totals against a fair die (5 degrees of freedom) and
  // of the previous-face x new-face table against independence (25).
  double chiSquareTotals() const;
  double chiSquareIndependence() const;
};

// Throws the die `throws` times from wherever it lies, as the game does.
// Engine::reset() first; the random numbers are seeded with `seed`.
ThrowStats throwDie(const scenes::board::DieSettings& settings, int throws, std::uint64_t seed);

// A new game for each throw: the die is built at its home as the board
// scene builds it, falls, goes to sleep, and is thrown once. `after` is
// indexed by the face up before the throw. With `unturned` the die is put
// down with no turn at all before it falls.
ThrowStats throwFromHome(const scenes::board::DieSettings& settings, int games, std::uint64_t seed,
                         bool unturned = false);

// Critical values at the 1% level.
inline constexpr double kChiSquare5At1Percent = 15.086;
inline constexpr double kChiSquare25At1Percent = 44.314;

}  // namespace s3d::testing
