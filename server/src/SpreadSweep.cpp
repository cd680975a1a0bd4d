#include "server/src/SpreadSweep.h"

#include <algorithm>

namespace s3d::server {

SweepPart SpreadSweep::next(std::uint32_t t, std::size_t n) {
  if (!started_) {
    started_ = true;
    roundStart_ = t;
    done_ = 0;
  }
  done_ = std::min(done_, n);
  const std::uint32_t elapsed = t - roundStart_;
  if (elapsed >= periodMs_) {
    // The rest of this round now; the next one starts from here.
    const SweepPart rest{done_, n};
    roundStart_ = t;
    done_ = 0;
    if (rest.last > rest.first) return rest;
  }
  // Ahead of time rather than behind: the item at the round's fraction
  // into/period is included.
  const std::uint32_t into = t - roundStart_;
  const auto due = static_cast<std::size_t>((static_cast<std::uint64_t>(n) * (into + 1) + periodMs_ - 1) / periodMs_);
  const SweepPart part{done_, std::min(due, n)};
  done_ = std::max(done_, part.last);
  return part;
}

}  // namespace s3d::server
