// A throw message from the player whose turn it is, carrying a number no
// die shows: refused for its number (not for its sender), so nothing moves,
// and the next good message throws as usual.
#include "board/MainGameObject.h"
#include "board/PlayerMovement.h"
#include "dice/DieApplyFource.h"
#include "dice/DisplayDieValue.h"
#include "engine/log/LogCapture.h"
#include "support/BoardFixture.h"
#include "support/FakeRoomService.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace s3d::testing {
namespace {

class TurnOwnersBadThrow : public BoardTest, public ::testing::WithParamInterface<std::int32_t> {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    GameConfi::isMultiplayerGame = true;
  }
  FakeRoomService room{true};
};

TEST_P(TurnOwnersBadThrow, IsRefusedForItsNumberAndTheNextGoodOneThrows) {
  const std::int32_t value = GetParam();
  loadBoard();
  ASSERT_EQ(controller().whosTurn(), "1");  // this device, the master, plays side 1
  log::LogCapture capture;
  room.receive(DieApplyFource::kViewId, "RPC_RoolDiceWithValue", {makeValue(value)}, room.localActor());
  run.frames(1);
  EXPECT_TRUE(capture.contains("RPC_RoolDiceWithValue(" + std::to_string(value) + ") refused: a die shows 1 to 6"));
  run.seconds(3);
  EXPECT_TRUE(throwTimes.empty()) << "the die was thrown for " << value;
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(reading().pendingValue(), 0);
  EXPECT_EQ(token(1).currentBoxNumber, 0);
  EXPECT_TRUE(DieApplyFource::enableClickNow);

  room.receive(DieApplyFource::kViewId, "RPC_RoolDiceWithValue", {makeValue(3)}, room.localActor());
  ASSERT_TRUE(runUntil([&] { return !values.empty(); }, 10));
  EXPECT_EQ(values, std::vector<int>{3});
  EXPECT_EQ(throwTimes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Values, TurnOwnersBadThrow,
                         ::testing::Values(7, 0, -1, 1000, std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max()));

}  // namespace
}  // namespace s3d::testing
