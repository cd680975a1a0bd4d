// A sweep over n items spread over the turns of a loop: every item is
// visited once a period, a part of them at each call (as many as the time
// since the round began calls for), so no single turn pays for all of them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace s3d::server {

struct SweepPart {
  std::size_t first = 0;  // visit [first, last)
  std::size_t last = 0;
  // The part opens a round (its first item is item 0).
  bool opensRound() const { return first == 0 && last > first; }
};

class SpreadSweep {
 public:
  explicit SpreadSweep(std::uint32_t periodMs) : periodMs_(periodMs == 0 ? 1 : periodMs) {}

  // The items due at time t (milliseconds, a clock that may wrap), one part
  // at a time: call again at the same t until it hands out nothing. A round
  // whose period has passed is finished at once and the next one begins at
  // t (its first part in the next call), so an item is visited again at most
  // a period and one call's gap after its last visit.
  SweepPart next(std::uint32_t t, std::size_t n);

 private:
  std::uint32_t periodMs_;
  std::uint32_t roundStart_ = 0;
  std::size_t done_ = 0;  // items of this round visited
  bool started_ = false;
};

}  // namespace s3d::server
