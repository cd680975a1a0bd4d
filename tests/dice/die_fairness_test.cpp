// The board's die is fair: over thousands of seeded physics throws, as the
// game makes them (each from wherever the last one left the die), every
// face comes up alike, and the new face does not depend on the face that
// was up before (a weak throw that keeps its face would be a biased die).
// Seeded, so the run is the same every time.
#include "scenes/BoardLayout.h"
#include "support/BoardDieRig.h"

#include <gtest/gtest.h>

namespace s3d::testing {
namespace {

TEST(DieFairnessTest, ThreeThousandThrowsPassChiSquareOnTotalsAndOnThePreviousFace) {
  const ThrowStats stats = throwDie(scenes::board::boardDie(), 3000, 2024);
  ASSERT_EQ(stats.throws, 3000);
  EXPECT_EQ(stats.unread, 0);
  EXPECT_LT(stats.chiSquareTotals(), kChiSquare5At1Percent)
      << stats.faces[0] << " " << stats.faces[1] << " " << stats.faces[2] << " " << stats.faces[3] << " "
      << stats.faces[4] << " " << stats.faces[5];
  EXPECT_LT(stats.chiSquareIndependence(), kChiSquare25At1Percent);
  // A throw flies visibly and rests in about 1.5 to 3 seconds of game time.
  EXPECT_GT(stats.maxHeight, 1.0f);
  EXPECT_GT(stats.meanRestSeconds, 1.5);
  EXPECT_LT(stats.meanRestSeconds, 3.0);
  EXPECT_LT(stats.p95RestSeconds, 3.0);
  // Now and then a die rests leaning on the rim; the rescue reads it.
  EXPECT_LT(stats.rescues, 30);
}

// Each game starts with the die asleep at its home. The first throw of a
// game must be as fair as any other, and must not depend on the face the
// die happened to settle on there.
TEST(DieFairnessTest, TheFirstThrowOfAGameFromRestAtHomeIsFair) {
  const ThrowStats stats = throwFromHome(scenes::board::boardDie(), 1200, 99);
  ASSERT_EQ(stats.throws, 1200);
  EXPECT_LT(stats.chiSquareTotals(), kChiSquare5At1Percent)
      << stats.faces[0] << " " << stats.faces[1] << " " << stats.faces[2] << " " << stats.faces[3] << " "
      << stats.faces[4] << " " << stats.faces[5];
  EXPECT_LT(stats.chiSquareIndependence(), kChiSquare25At1Percent);
  int kept = 0;
  for (int face = 0; face < 6; ++face) kept += stats.after[face][face];
  // One throw in six keeps its face; 1.5 times that is far outside chance.
  EXPECT_LT(kept, 1200 / 6 * 3 / 2);
}

TEST(DieFairnessTest, TheStatisticsCatchADieStartedWithNoTurn) {
  // Its axes along the spin's world axes, a die at rest is thrown from a
  // known attitude about a known axis: a few faces come up far too often.
  const ThrowStats stats = throwFromHome(scenes::board::boardDie(), 300, 99, true);
  EXPECT_GT(stats.chiSquareTotals(), kChiSquare5At1Percent);
}

TEST(DieFairnessTest, TheStatisticsCatchABiasedDie) {
  // The same measure on a die that barely spins: it keeps its face.
  scenes::board::DieSettings weak = scenes::board::boardDie();
  weak.torqueAmount = 0.5f;
  const ThrowStats stats = throwDie(weak, 300, 7);
  EXPECT_TRUE(stats.chiSquareTotals() > kChiSquare5At1Percent ||
              stats.chiSquareIndependence() > kChiSquare25At1Percent);
}

}  // namespace
}  // namespace s3d::testing
