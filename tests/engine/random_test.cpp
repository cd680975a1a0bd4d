// Random numbers: PCG32 as published, exact ranges, one seed one sequence.
#include "platform/math/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <thread>
#include <vector>

namespace s3d {
namespace {

// Seeded generators are checked against fixed sequences, and their ranges against their bounds.
// Integer ranges leave out the upper bound, float ranges may include it, and an empty or reversed
// range answers its minimum without drawing. Rng holds its own stream, while the functions of
// Random share one that can be seeded again and used from several threads.
TEST(RandomNumbers, GeneratorIsThePublishedPcg32) {
  // pcg32-demo from the reference implementation: pcg32_srandom_r(42, 54).
  Rng rng(42, 54);
  const uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
  for (uint32_t value : expected) EXPECT_EQ(rng.nextUint32(), value);
}

TEST(RandomNumbers, IntegerRangesStayInBoundsAndCoverEveryValue) {
  Rng rng(7);
  std::map<int, int> counts;
  // The count of one face has a standard deviation of sqrt(60000 x 1/6 x 5/6), about 91, which
  // gives the tolerance used below.
  constexpr int kDraws = 60000;
  for (int i = 0; i < kDraws; ++i) {
    int v = rng.range(1, 7);
    ASSERT_GE(v, 1);
    ASSERT_LT(v, 7);
    ++counts[v];
  }
  ASSERT_EQ(counts.size(), 6u);
  for (const auto& [face, count] : counts) {
    // 10,000 expected; five standard deviations is about 456.
    EXPECT_NEAR(count, kDraws / 6, 500) << face;
  }
  for (int i = 0; i < 10000; ++i) {
    int f = rng.range(1500, 1800);
    ASSERT_GE(f, 1500);
    ASSERT_LT(f, 1800);
    int k = rng.range(-3, 0);
    ASSERT_GE(k, -3);
    ASSERT_LT(k, 0);
    // The width here is 4294967295, more than a signed int can hold, so a width computed as int
    // would overflow. Only the upper bound needs a check, as no int lies below INT_MIN.
    int wide = rng.range(INT_MIN, INT_MAX);
    ASSERT_LT(wide, INT_MAX);
  }
}

TEST(RandomNumbers, FloatRangesAreClosed) {
  Rng rng(11);
  // Both start at the opposite end of the range, so that the draws themselves must move them.
  float lowest = 1;
  float highest = 0;
  for (int i = 0; i < 100000; ++i) {
    float v = rng.value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
    float r = rng.range(-2.5f, 4.0f);
    ASSERT_GE(r, -2.5f);
    ASSERT_LE(r, 4.0f);
    // The upper bound is the next float after 1, so only two results are possible and any rounding
    // outward would show.
    float tiny = rng.range(1.0f, 1.0000001f);
    ASSERT_GE(tiny, 1.0f);
    ASSERT_LE(tiny, 1.0000001f);
  }
  EXPECT_LT(lowest, 0.001f);
  EXPECT_GT(highest, 0.999f);
}

TEST(RandomNumbers, DegenerateRangesAnswerTheirMinimum) {
  Rng rng(3);
  // A twin with the same seed that is never drawn from; comparing equal to it later proves that
  // rng has not advanced.
  Rng untouched(3);
  EXPECT_EQ(rng.range(5, 5), 5);
  EXPECT_EQ(rng.range(5, 3), 5);
  EXPECT_EQ(rng.range(2.5f, 2.5f), 2.5f);
  EXPECT_EQ(rng.range(3.0f, 1.0f), 3.0f);
  EXPECT_EQ(rng, untouched);  // and draw nothing
  for (int i = 0; i < 100; ++i) EXPECT_EQ(rng.range(0, 1), 0);
  EXPECT_EQ(Random::range(9, 9), 9);
  EXPECT_EQ(Random::range(9.5f, -1.0f), 9.5f);
}

TEST(RandomNumbers, OneSeedGivesOneSequence) {
  auto draw = [] {
    std::vector<float> out;
    for (int i = 0; i < 50; ++i) {
      // Integer and float draws are mixed, so the replay also depends on each kind advancing the
      // stream by the same amount every time.
      out.push_back(static_cast<float>(Random::range(1, 7)));
      out.push_back(Random::range(-1.0f, 1.0f));
      out.push_back(Random::value());
    }
    return out;
  };
  Random::seed(2024);
  std::vector<float> first = draw();
  Random::seed(2024);
  EXPECT_EQ(draw(), first);
  Random::seed(2025);
  EXPECT_NE(draw(), first);

  Rng a(99);
  // Drawing before the copy makes the test cover the position in the stream, not just the seed.
  a.range(0, 10);
  Rng b = a;  // a copy continues the same stream
  for (int i = 0; i < 20; ++i) EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
}

TEST(RandomNumbers, SeededSequenceIsFixedOnThisPlatform) {
  // Locks the generator and the range mapping: a change here changes every
  // seeded game (and the determinism test's move hash).
  Random::seed(12345);
  std::vector<int> dice;
  for (int i = 0; i < 12; ++i) dice.push_back(Random::range(1, 7));
  EXPECT_EQ(dice, (std::vector<int>{5, 5, 2, 1, 4, 1, 3, 1, 4, 1, 2, 6}));
  // This value and the next depend on the twelve dice drawn before them, so adding, removing or
  // reordering draws changes them.
  EXPECT_EQ(Random::range(1500, 1800), 1698);
  EXPECT_FLOAT_EQ(Random::value(), 0.020503046f);
}

TEST(RandomNumbers, TheSharedStreamMayBeUsedFromSeveralThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 10000; ++i) {
        int v = Random::range(1, 7);
        // A failed ASSERT returns from this lambda only, so the other threads go on. Just the
        // bounds are checked, because how the threads interleave is not fixed.
        ASSERT_GE(v, 1);
        ASSERT_LT(v, 7);
      }
    });
  }
  // A std::thread destroyed while still joinable ends the program, so every one is joined before
  // the vector goes.
  for (auto& thread : threads) thread.join();
}

}  // namespace
}  // namespace s3d
