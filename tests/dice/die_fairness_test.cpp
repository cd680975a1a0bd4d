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
