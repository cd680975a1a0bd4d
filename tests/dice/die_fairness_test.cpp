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

// The spin's axis lies 45 degrees off the vertical: in the air it turns
// the face that lay underneath at most to the side, so left to the physics
// the bounces alone bring it up, too seldom: about one throw in 6.4
// instead of one in 6, which the fairness bench shows over 100,000 throws
// and a test's few thousand cannot. The throw's turn in flight puts that
// face in any place alike. This catches the cause itself, in a few hundred
// throws.
TEST(DieFairnessTest, TheFaceThatLayUnderneathCanComeUpInTheAir) {
  scenes::board::DieSettings physicsAlone = scenes::board::boardDie();
  physicsAlone.turnInFlight = false;
  const ThrowStats alone = throwDie(physicsAlone, 300, 11);
  ASSERT_EQ(alone.throws, 300);
  // A few throws leave the board already tumbling (7 of these).
  EXPECT_LE(alone.underUpAloft, 20);

  const ThrowStats turned = throwDie(scenes::board::boardDie(), 300, 11);
  ASSERT_EQ(turned.throws, 300);
  // About half the throws (160 of these): the face lands in the top place
  // or in a side place the spin turns far enough up.
  EXPECT_GE(turned.underUpAloft, 100);
}

// The measures' power, on dice the physics alone makes unfair (no turn in
// flight): each is caught.
TEST(DieFairnessTest, TheStatisticsCatchADieStartedWithNoTurn) {
  // Its axes along the spin's world axes, a die at rest is thrown from a
  // known attitude about a known axis: a few faces come up far too often.
  scenes::board::DieSettings physicsAlone = scenes::board::boardDie();
  physicsAlone.turnInFlight = false;
  const ThrowStats stats = throwFromHome(physicsAlone, 300, 99, true);
  EXPECT_GT(stats.chiSquareTotals(), kChiSquare5At1Percent);
}

TEST(DieFairnessTest, TheStatisticsCatchABiasedDie) {
  // The same measure on a die that barely spins: it keeps its face.
  scenes::board::DieSettings weak = scenes::board::boardDie();
  weak.torqueAmount = 0.5f;
  weak.turnInFlight = false;
  const ThrowStats stats = throwDie(weak, 300, 7);
  EXPECT_TRUE(stats.chiSquareTotals() > kChiSquare5At1Percent ||
              stats.chiSquareIndependence() > kChiSquare25At1Percent);
}

// With the turn in flight even that die, which physically keeps its face,
// shows a new face independent of the old one.
TEST(DieFairnessTest, TheTurnInFlightFreesEvenADieThatKeepsItsFace) {
  scenes::board::DieSettings weak = scenes::board::boardDie();
  weak.torqueAmount = 0.5f;
  const ThrowStats stats = throwDie(weak, 600, 7);
  ASSERT_EQ(stats.throws, 600);
  EXPECT_LT(stats.chiSquareTotals(), kChiSquare5At1Percent);
  EXPECT_LT(stats.chiSquareIndependence(), kChiSquare25At1Percent);
  int kept = 0;
  for (int face = 0; face < 6; ++face) kept += stats.after[face][face];
  EXPECT_LT(kept, 600 / 6 * 3 / 2);
}

}  // namespace
}  // namespace s3d::testing
