// A sweep spread over the loop's turns still reaches every item, once a
// round, and comes back to each within its period (plus one call's gap),
// whatever the pace of the calls and across the clock's wrap.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "server/src/SpreadSweep.h"

namespace s3d::testing {
namespace {

using server::SpreadSweep;
using server::SweepPart;

struct SweepCase {
  const char* name;
  std::uint32_t periodMs;
  std::size_t items;
  std::vector<std::uint32_t> gapsMs;  // between calls, repeated
  std::uint32_t startMs;
};

class SpreadSweepCoverage : public ::testing::TestWithParam<SweepCase> {};

TEST_P(SpreadSweepCoverage, EveryItemOnceARoundAndNeverLate) {
  const SweepCase& c = GetParam();
  SpreadSweep sweep(c.periodMs);
  std::vector<std::uint32_t> lastVisit(c.items, 0);
  std::vector<int> visitsThisRound(c.items, 0);
  std::vector<bool> seen(c.items, false);
  // A sweep can act only when it is called, so an item may come back one gap late. With a period
  // of 250 and calls 400 ms apart the bound is 650 ms.
  std::uint32_t maxGap = 0;
  for (std::uint32_t g : c.gapsMs) maxGap = std::max(maxGap, g);
  std::uint32_t t = c.startMs;
  int rounds = 0;
  std::size_t expectedNext = 0;
  for (int call = 0; call < 20000; ++call) {
    t += c.gapsMs[static_cast<std::size_t>(call) % c.gapsMs.size()];
    // Asks again at the same time until an empty part comes back. Two parts may hold items, the
    // rest of one round and the start of the next; the third must be empty.
    for (int more = 0;; ++more) {
      ASSERT_LT(more, 3) << "one time hands out a round's rest and the next round's start at most";
      const SweepPart part = sweep.next(t, c.items);
      ASSERT_LE(part.first, part.last);
      ASSERT_LE(part.last, c.items);
      if (part.first == part.last) break;
      if (part.opensRound()) {
        // The first round has none before it to check. From then on, each opening proves that the
        // round just finished visited every item exactly once.
        if (rounds > 0) {
          for (std::size_t i = 0; i < c.items; ++i)
            ASSERT_EQ(visitsThisRound[i], 1) << "item " << i << ", round " << rounds;
        }
        std::fill(visitsThisRound.begin(), visitsThisRound.end(), 0);
        ++rounds;
        expectedNext = 0;
      }
      ASSERT_EQ(part.first, expectedNext) << "a part skipped or repeated items";
      expectedNext = part.last;
      for (std::size_t i = part.first; i < part.last; ++i) {
        // The first visit has no earlier time to measure from. Afterwards the unsigned subtraction
        // stays right across the wrap: from 0xFFFFF000 the clock has 4096 ms left, which gaps of 1
        // and 2 use up after about 2731 of the 20000 calls.
        if (seen[i]) {
          EXPECT_LE(t - lastVisit[i], c.periodMs + maxGap) << "item " << i << " came back late";
        }
        seen[i] = true;
        lastVisit[i] = t;
        ++visitsThisRound[i];
      }
    }
  }
  // Without this, a sweep that handed out nothing would pass, since the checks on items run only
  // for parts that hold some.
  EXPECT_GT(rounds, 3);
}

INSTANTIATE_TEST_SUITE_P(Paces, SpreadSweepCoverage,
                         ::testing::Values(SweepCase{"EveryTickManyItems", 250, 500, {1}, 1000},
                                           SweepCase{"FewerItemsThanTicks", 250, 3, {1}, 0},
                                           SweepCase{"OneItem", 250, 1, {1}, 0},
                                           SweepCase{"CallsSlowerThanThePeriod", 250, 40, {400}, 0},
                                           SweepCase{"UnevenCalls", 250, 500, {1, 7, 0, 90, 3}, 5},
                                           SweepCase{"AcrossTheClocksWrap", 250, 500, {1, 2}, 0xFFFFF000u},
                                           SweepCase{"PeriodOfOneTick", 1, 10, {1, 0}, 0}),
                         [](const ::testing::TestParamInfo<SweepCase>& info) { return info.param.name; });

// A sweep over nothing hands out nothing, and starts the next round at once
// when items appear.
TEST(SpreadSweep, NoItemsThenSome) {
  SpreadSweep sweep(250);
  for (std::uint32_t t = 0; t < 600; t += 10) {
    const SweepPart part = sweep.next(t, 0);
    EXPECT_EQ(part.first, part.last);
  }
  SweepPart total{};
  std::size_t visited = 0;
  // Covers 260 ms, one period and a little more, so a full round of the 20 items must fit in. The
  // inner loop drains each time until the part is empty.
  for (std::uint32_t t = 600; t < 860; ++t) {
    for (total = sweep.next(t, 20); total.last > total.first; total = sweep.next(t, 20))
      visited += total.last - total.first;
  }
  EXPECT_GE(visited, 20u);
}

}  // namespace
}  // namespace s3d::testing
