// The server's turn clock: which side it runs for as the match's calls go
// by, that only the side to move stops it, and that both devices hear when
// a turn starts and when its time is up.
#include "server/src/TurnClock.h"
#include "support/WireClient.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace s3d::testing {
namespace {

using server::TurnClock;

struct Call {
  int senderSide;
  const char* method;  // "load" for a level load
  const char* text;
};

struct ClockCase {
  const char* name;
  std::vector<Call> calls;
  int running;  // the side the clock runs for at the end; 0: stopped
};

class TurnClockSteps : public ::testing::TestWithParam<ClockCase> {};

TEST_P(TurnClockSteps, FollowTheMatch) {
  const ClockCase& c = GetParam();
  TurnClock clock(30);
  for (const Call& call : c.calls) {
    if (std::string(call.method) == "load") {
      clock.levelLoaded(0);
    } else {
      clock.callRelayed(call.senderSide, call.method, call.text, 0);
    }
  }
  EXPECT_EQ(clock.side(), c.running) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Matches, TurnClockSteps,
    ::testing::Values(
        ClockCase{"a board loaded: side 1", {{1, "load", ""}}, 1},
        ClockCase{"side 1 throws", {{1, "load", ""}, {1, "RPC_RoolDiceWithValue", ""}}, 0},
        ClockCase{"the other side cannot stop side 1's clock", {{1, "load", ""}, {2, "RPC_RoolDiceWithValue", ""}}, 1},
        ClockCase{"one report is not the hand-over",
                  {{1, "load", ""}, {1, "RPC_RoolDiceWithValue", ""}, {1, "RPC_MyMovementDone", "2"}},
                  0},
        ClockCase{"both reports: side 2",
                  {{1, "load", ""},
                   {1, "RPC_RoolDiceWithValue", ""},
                   {1, "RPC_MyMovementDone", "2"},
                   {2, "RPC_MyMovementDone", "2"}},
                  2},
        ClockCase{"a report naming no side is not counted",
                  {{1, "load", ""},
                   {1, "RPC_RoolDiceWithValue", ""},
                   {1, "RPC_MyMovementDone", "x"},
                   {2, "RPC_MyMovementDone", "2"}},
                  0},
        ClockCase{"the end stops it", {{1, "load", ""}, {2, "RPC_EndGame", "2"}}, 0},
        ClockCase{"other calls change nothing", {{1, "load", ""}, {2, "RPC_Chat", "2"}}, 1}),
    [](const ::testing::TestParamInfo<ClockCase>& info) { return "case" + std::to_string(info.index); });

TEST(TurnClock, NamesTheSideOnceItsTimeIsUpAndAZeroLimitKeepsNoClock) {
  TurnClock clock(30);
  clock.levelLoaded(10);
  EXPECT_EQ(clock.expire(39.9), std::nullopt);
  EXPECT_EQ(clock.expire(40), 1);
  EXPECT_EQ(clock.expire(80), std::nullopt);
  TurnClock none(0);
  EXPECT_FALSE(none.levelLoaded(0));
  EXPECT_FALSE(none.running());
}

using K = wire::ServerMessage;

std::vector<std::pair<int, int>> clockCalls(const WireClient& c) {
  std::vector<std::pair<int, int>> out;
  for (const wire::RpcCall& call : c.calls()) {
    if (call.method() != server::kTurnClockCall) continue;
    EXPECT_EQ(call.sender_actor(), 0);
    EXPECT_EQ(call.view_id(), server::kTurnClockView);
    out.emplace_back(call.args(0).int_value(), call.args(1).int_value());
  }
  return out;
}

TEST(RoomServerTurnClock, BothDevicesHearTheTurnStartAndItsEndAndNoClientMayForgeIt) {
  auto settings = ServerRig::testSettings();
  settings.turnSeconds = 5;
  ServerRig rig(settings);
  WireClient& a = rig.connect("a");
  WireClient& b = rig.connect("b");
  a.createRoom("match");
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kJoined); }));
  b.joinRoom("match");
  ASSERT_TRUE(rig.pumpUntil([&] { return b.has(K::kJoined) && a.has(K::kPlayerEntered); }));
  a.loadLevel(2);
  ASSERT_TRUE(rig.pumpUntil([&] { return clockCalls(a).size() == 1 && clockCalls(b).size() == 1; }));
  EXPECT_EQ(clockCalls(b).front(), std::make_pair(1, 5000));
  // The other device's throw message does not stop side 1's clock.
  b.call(server::kThrowCall, wire::TARGET_ALL, 3);
  rig.now = 5.1;
  ASSERT_TRUE(rig.pumpUntil([&] { return clockCalls(a).size() == 2 && clockCalls(b).size() == 2; }));
  EXPECT_EQ(clockCalls(a).back(), std::make_pair(1, 0));
  // Side 1 throws; both reports hand the turn to side 2.
  a.call(server::kThrowCall, wire::TARGET_ALL, 4);
  a.call(server::kMoveDoneCall, wire::TARGET_ALL, 0, "2");
  b.call(server::kMoveDoneCall, wire::TARGET_ALL, 0, "2");
  ASSERT_TRUE(rig.pumpUntil([&] { return clockCalls(a).size() == 3; }));
  EXPECT_EQ(clockCalls(a).back(), std::make_pair(2, 5000));
  // A forged clock call is refused.
  a.call(server::kTurnClockCall, wire::TARGET_ALL, 2);
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kNotice); }));
  EXPECT_EQ(a.take(K::kNotice)->notice().code(), server::kBadCall);
  // Side 2 throws in time: no time-up.
  b.call(server::kThrowCall, wire::TARGET_ALL, 1);
  rig.settle(0.1);
  rig.now = 20;
  rig.settle(0.2);
  EXPECT_EQ(clockCalls(b).size(), 3u);
}

}  // namespace
}  // namespace s3d::testing
