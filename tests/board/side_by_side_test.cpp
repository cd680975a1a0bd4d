// Tokens of different seats on one box stand apart, each in its own slot,
// and a token alone stands on its box's point.
#include "board/BoardModel.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Layout {
  const char* name;
  // The index is the seat less one and the value is the box its token is on, 0 being the start.
  std::vector<int> boxes;
};

class SideBySide : public ::testing::TestWithParam<Layout> {};

TEST_P(SideBySide, SharersStandApartAndLonersOnThePoint) {
  const std::vector<int>& boxes = GetParam().boxes;
  const std::vector<s3d::Vec3> offsets = boardModel::sideBySide(boxes);
  ASSERT_EQ(offsets.size(), boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    int sharing = 0;
    // The count includes the seat itself, so 1 means alone: in {12, 5, 12, 12} seat 2 counts 1 and
    // must get a zero offset, while the others count 3.
    for (int box : boxes) sharing += box == boxes[i] ? 1 : 0;
    if (sharing == 1) {
      EXPECT_EQ(offsets[i], s3d::Vec3(0)) << "seat " << i + 1;
    }
    // Inside the box, and never on a neighbour's spot.
    EXPECT_LT(std::abs(offsets[i].x), 0.5f);
    EXPECT_LT(std::abs(offsets[i].z), 0.5f);
    EXPECT_EQ(offsets[i].y, 0);
    // Starting at i + 1 measures each pair once; in {40, 9, 9, 40} that leaves seats 1 and 4, and
    // seats 2 and 3.
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      if (boxes[j] != boxes[i]) continue;
      // The small allowance keeps float rounding from failing two slots exactly the spacing apart.
      EXPECT_GE(glm::length(offsets[i] - offsets[j]), boardModel::kSideBySideSpacing - 1e-6f)
          << "seats " << i + 1 << " and " << j + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Boxes, SideBySide,
                         ::testing::Values(Layout{"apart", {3, 7}}, Layout{"two on the start", {0, 0}},
                                           Layout{"four on the start", {0, 0, 0, 0}},
                                           Layout{"three of four share", {12, 5, 12, 12}},
                                           Layout{"two pairs", {40, 9, 9, 40}}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           // GoogleTest accepts only letters, digits and underscores here, so "two
                           // pairs" becomes "two_pairs".
                           for (char& c : name) c = c == ' ' ? '_' : c;
                           return name;
                         });

}  // namespace
